/*
 * Gives the Canvas its property table and turns Qt's paint and mouse-press events into the Paint
 * and MouseDown events that a window binds handlers to. Each repaint wraps a fresh QPainter in a
 * Graphics sized to the widget.
 */
#include "framework/canvas.h"

#include "framework/graphics.h"

#include <QMouseEvent>
#include <QPainter>

namespace framework
{

Canvas::Canvas()
{
    // This matches the AcceptFocus default of false in the property table below.
    setFocusPolicy(Qt::NoFocus);
}

const ControlProperties &Canvas::classProperties()
{
    using Rows = ControlProperties::Rows;
    static const ControlProperties table(
        "Canvas", HeaderRows() +
                      Rows{
                          {prop::EraseBackground, true,
                           [](Canvas &canvas, bool on) { canvas.setAutoFillBackground(on); }},
                          {prop::AcceptFocus, false,
                           [](Canvas &canvas, bool on) {
                               canvas.setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
                           }},
                          {prop::AcceptTabs, false},
                          {prop::UseFocusRing, true},
                      } +
                      EnabledRows() + VisibilityRows() + ParentRows());
    return table;
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Graphics graphics(&painter, size());
    raiseEvent(Paint, &graphics);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A bound handler that answers true consumes the press; with no handler, or a false answer,
    // QWidget handles it.
    if (raiseEvent(MouseDown, at.x(), at.y()).value_or(false))
        return;
    QWidget::mousePressEvent(event);
}

} // namespace framework
