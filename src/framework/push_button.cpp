#include "framework/push_button.h"

namespace framework
{

PushButton::PushButton()
{
    connect(this, &QPushButton::clicked, this,
            [this] { raiseVoidEvent(QStringLiteral("Action")); });
}

void PushButton::applyClassProperty(const PropertyRecord &record)
{
    if (record.name == "Caption")
        setText(std::get<QString>(record.value));
    else if (record.name == "Default")
        m_default = std::get<bool>(record.value);
}

} // namespace framework
