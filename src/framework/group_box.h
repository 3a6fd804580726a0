/*
 * Declares a captioned frame control that is both a Qt group box and a RectControl, reporting the
 * GroupBox property table, only the Open event, and itself as widget.
 */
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
    static const ControlProperties &classProperties();
    const ControlProperties &properties() const override { return classProperties(); }
    QList<EventDeclaration> declaredEvents() const override { return {Open}; }
    QWidget *widget() override { return this; }
};

} // namespace framework
