#include "framework/control.h"

namespace framework
{

void Control::InstallEventHandler(const QString &event, const QString &signature, std::any handler)
{
    // The class, and the control's name where it has one, so that a window's failed binding
    // says which control it is.
    const QString control = QStringLiteral("%1 %2")
                                .arg(QLatin1StringView(className()), widget()->objectName())
                                .trimmed();
    for (const EventDeclaration &declared : declaredEvents()) {
        if (event == QLatin1StringView(declared.name)) {
            if (signature != declared.signature)
                throw IllegalCastException(
                    QStringLiteral("%1.%2 has the signature \"%3\", not \"%4\"")
                        .arg(control, event, declared.signature, signature));
            m_handlers.insert(event, std::move(handler));
            return;
        }
    }
    throw NilObjectException(QStringLiteral("%1 has no event %2").arg(control, event));
}

Control *AsControl(QWidget *widget)
{
    return dynamic_cast<Control *>(widget);
}

} // namespace framework
