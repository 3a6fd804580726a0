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
    Canvas();
    const char *className() const override { return "Canvas"; }
    QList<EventDeclaration> declaredEvents() const override
    {
        return {{"Open", "(  )"},
                {"Paint", "( Graphics )"},
                {"MouseDown", "( Int32, Int32 ) as Boolean"}};
    }
    QWidget *widget() override { return this; }
    const PropertySchema &schema() const override { return CanvasSchema(); }

protected:
    void applyClassProperty(const PropertyRecord &record) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace framework
