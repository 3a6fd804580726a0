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
    static const ControlProperties &classProperties();
    const ControlProperties &properties() const override { return classProperties(); }
    QList<EventDeclaration> declaredEvents() const override { return {Open}; }
    QWidget *widget() override { return this; }

    QString Text() const { return m_text; }
    void SetText(const QString &text);

private:
    QString m_text;
};

} // namespace framework
