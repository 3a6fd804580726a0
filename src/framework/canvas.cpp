#include "framework/canvas.h"

#include "framework/graphics.h"

#include <QMouseEvent>
#include <QPainter>

namespace framework
{

Canvas::Canvas()
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::applyClassProperty(const PropertyRecord &record)
{
    if (record.name == "AcceptFocus")
        setFocusPolicy(std::get<bool>(record.value) ? Qt::StrongFocus : Qt::NoFocus);
    else if (record.name == "EraseBackground")
        setAutoFillBackground(std::get<bool>(record.value));
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Graphics graphics(&painter, size());
    raiseVoidEvent<Graphics *>(QStringLiteral("Paint"), &graphics);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (raiseEvent<bool, int, int>(QStringLiteral("MouseDown"), at.x(), at.y()).value_or(false))
        return;
    QWidget::mousePressEvent(event);
}

} // namespace framework
