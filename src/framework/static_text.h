#pragma once

#include "framework/rect_control.h"

#include <QLabel>

namespace framework
{

// A label. Its text may hold carriage returns as line breaks.
class StaticText : public QLabel, public RectControl
{
    Q_OBJECT
public:
    StaticText();
    const char *className() const override { return "StaticText"; }
    QList<EventDeclaration> declaredEvents() const override { return {{"Open", "(  )"}}; }
    QWidget *widget() override { return this; }
    const PropertySchema &schema() const override { return StaticTextSchema(); }

    QString Text() const { return m_text; }
    void SetText(const QString &text);

protected:
    void applyClassProperty(const PropertyRecord &record) override;

private:
    QString m_text;
};

} // namespace framework
