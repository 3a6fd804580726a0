#pragma once

#include "framework/runtime_exception.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

namespace framework
{

class Window;

// An event a control class can raise: its name and the signature text a binding must name.
struct EventDeclaration {
    const char *name;
    const char *signature;
};

// What every control of a window shares: its class name, the events it declares and the
// handlers bound to them by name, and its design-time place in the window. Raising an event
// with no bound handler reaches nobody and answers the event's default.
class Control
{
public:
    virtual ~Control() = default;

    virtual const char *className() const = 0;
    virtual QList<EventDeclaration> declaredEvents() const = 0;
    virtual QWidget *widget() = 0;

    // Binds `handler` (a std::function<R(QWidget *control, Args...)>) to the event of that name.
    // The event must be declared by the class with exactly that signature text.
    void InstallEventHandler(const QString &event, const QString &signature, std::any handler);
    bool hasHandler(const QString &event) const { return m_handlers.contains(event); }

    // Calls the handler bound to `event`, if any, with this control and the arguments.
    template <typename R, typename... Args>
    std::optional<R> raiseEvent(const QString &event, Args... args)
    {
        auto *handler = lookup<R, Args...>(event);
        if (handler == nullptr)
            return std::nullopt;
        return (*handler)(widget(), args...);
    }
    template <typename... Args> bool raiseVoidEvent(const QString &event, Args... args)
    {
        auto *handler = lookup<void, Args...>(event);
        if (handler == nullptr)
            return false;
        (*handler)(widget(), args...);
        return true;
    }

    // Design-time geometry in the window's coordinates and the edges the control follows.
    QRect designRect;
    bool lockLeft = false, lockTop = false, lockRight = false, lockBottom = false;
    QString initialParent;

private:
    template <typename R, typename... Args>
    std::function<R(QWidget *, Args...)> *lookup(const QString &event)
    {
        auto it = m_handlers.find(event);
        if (it == m_handlers.end())
            return nullptr;
        auto *handler = std::any_cast<std::function<R(QWidget *, Args...)>>(&it.value());
        if (handler == nullptr)
            throw IllegalCastException(QStringLiteral("handler of %1.%2 has another signature")
                                           .arg(QLatin1StringView(className()), event));
        return handler;
    }

    QHash<QString, std::any> m_handlers;
};

// The control class of a widget made by the framework, or nullptr.
Control *asControl(QWidget *widget);

} // namespace framework
