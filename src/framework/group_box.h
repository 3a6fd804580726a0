#pragma once

#include "framework/rect_control.h"

#include <QGroupBox>

namespace framework
{

// A captioned frame that holds other controls.
class GroupBox : public QGroupBox, public RectControl
{
    Q_OBJECT
public:
    GroupBox() = default;
    const char *className() const override { return "GroupBox"; }
    QList<EventDeclaration> declaredEvents() const override { return {{"Open", "(  )"}}; }
    QWidget *widget() override { return this; }
    const PropertySchema &schema() const override { return GroupBoxSchema(); }

protected:
    void applyClassProperty(const PropertyRecord &record) override;
};

} // namespace framework
