/*
 * Declares Canvas, a widget whose look comes only from its bound Paint handler, and which also
 * raises MouseDown.
 */
#pragma once

#include "framework/rect_control.h"

#include <QWidget>

namespace framework
{

// A custom-painted area: raises Paint with its drawing surface, and MouseDown.
class Canvas : public QWidget, public RectControl
{
    Q_OBJECT
public:
    // The Graphics handed to handlers wraps a painter local to paintEvent, so it is valid only
    // during that call.
    static constexpr Event<void(Graphics *)> Paint{"Paint"};

    Canvas();
    static const ControlProperties &classProperties();
    const ControlProperties &properties() const override { return classProperties(); }
    QList<EventDeclaration> declaredEvents() const override { return {Open, Paint, MouseDown}; }
    QWidget *widget() override { return this; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace framework
