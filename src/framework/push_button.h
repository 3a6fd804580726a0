/*
 * Declares the push button control, which is both a QPushButton and a RectControl and is its own
 * widget.
 */
#pragma once

#include "framework/rect_control.h"

#include <QPushButton>

namespace framework
{

// A push button; a click raises Action.
class PushButton : public QPushButton, public RectControl
{
    Q_OBJECT
public:
    static constexpr Event<void()> Action{"Action"};

    PushButton();
    static const ControlProperties &classProperties();
    const ControlProperties &properties() const override { return classProperties(); }
    QList<EventDeclaration> declaredEvents() const override { return {Open, Action}; }
    QWidget *widget() override { return this; }

    bool isDefaultButton() const { return m_default; }

private:
    // Written only by the Default row of the property table.
    bool m_default = false;
};

} // namespace framework
