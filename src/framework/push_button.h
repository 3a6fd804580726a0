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
    PushButton();
    const char *className() const override { return "PushButton"; }
    QList<EventDeclaration> declaredEvents() const override
    {
        return {{"Open", "(  )"}, {"Action", "(  )"}};
    }
    QWidget *widget() override { return this; }
    const PropertySchema &schema() const override { return PushButtonSchema(); }

    bool isDefaultButton() const { return m_default; }

protected:
    void applyClassProperty(const PropertyRecord &record) override;

private:
    bool m_default = false;
};

} // namespace framework
