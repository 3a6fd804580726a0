#include "framework/control.h"

namespace framework
{

void Control::InstallEventHandler(const QString &event, const QString &signature, std::any handler)
{
    for (const EventDeclaration &declared : declaredEvents()) {
        if (event == QLatin1StringView(declared.name)) {
            if (signature != QLatin1StringView(declared.signature))
                throw IllegalCastException(
                    QStringLiteral("%1.%2 has the signature \"%3\", not \"%4\"")
                        .arg(QLatin1StringView(className()), event,
                             QLatin1StringView(declared.signature), signature));
            m_handlers.insert(event, std::move(handler));
            return;
        }
    }
    throw NilObjectException(
        QStringLiteral("%1 has no event %2").arg(QLatin1StringView(className()), event));
}

Control *asControl(QWidget *widget)
{
    return dynamic_cast<Control *>(widget);
}

} // namespace framework
