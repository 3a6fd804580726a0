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

class DragItem;
class Graphics;
class MenuItem;

namespace detail
{
// The name a signature text gives each type that events carry; no other type can be one.
template <typename T> struct TypeText;
template <> struct TypeText<bool> {
    static constexpr const char *kText = "Boolean";
};
template <> struct TypeText<qint32> {
    static constexpr const char *kText = "Int32";
};
template <> struct TypeText<QString> {
    static constexpr const char *kText = "String";
};
template <> struct TypeText<Graphics *> {
    static constexpr const char *kText = "Graphics";
};
template <> struct TypeText<DragItem *> {
    static constexpr const char *kText = "DragItem";
};
template <> struct TypeText<MenuItem *> {
    static constexpr const char *kText = "MenuItem";
};
} // namespace detail

// The signature text of handlers with those arguments and that result, the text a binding
// names: "(  )", "( Graphics )", "( Int32, Int32 ) as Boolean".
template <typename R, typename... Args> QString SignatureText()
{
    const QStringList arguments{QLatin1StringView(detail::TypeText<Args>::kText)...};
    QString text =
        QStringLiteral("( ") + arguments.join(QStringLiteral(", ")) + QStringLiteral(" )");
    if constexpr (!std::is_void_v<R>)
        text += QStringLiteral(" as ") + QLatin1StringView(detail::TypeText<R>::kText);
    return text;
}

// An event a control class can raise, as a binding sees it: its name and its signature text.
struct EventDeclaration {
    const char *name;
    QString signature;
};

// An event of a control class: its name, and the arguments and result of its handlers, from
// which its signature text follows. Each class declares its events once, as constants.
template <typename F> struct Event;
template <typename R, typename... Args> struct Event<R(Args...)> {
    const char *name;

    // A handler as a control stores it: given the control that raised the event, then its
    // arguments.
    using Handler = std::function<R(QWidget *, Args...)>;

    operator EventDeclaration() const { return {name, SignatureText<R, Args...>()}; }
};

// What every control of a window shares: its class name, the events it declares and the
// handlers bound to them by name, and its design-time place in the window. Raising an event
// with no bound handler reaches nobody and answers the event's default.
class Control
{
public:
    // The events that more than one class raises; each class lists those it raises.
    static constexpr Event<void()> Open{"Open"};
    static constexpr Event<bool(qint32, qint32)> MouseDown{"MouseDown"};

    virtual ~Control() = default;

    virtual const char *className() const = 0;
    virtual QList<EventDeclaration> declaredEvents() const = 0;
    virtual QWidget *widget() = 0;

    // Binds `handler` (a std::function<R(QWidget *control, Args...)>) to the event of that name.
    // The event must be declared by the class with exactly that signature text: another name
    // raises NilObjectException, another signature IllegalCastException.
    void InstallEventHandler(const QString &event, const QString &signature, std::any handler);
    bool hasHandler(const QString &event) const { return m_handlers.contains(event); }

    // Calls the handler bound to `event`, if any, with this control and the arguments. Answers
    // whether there was one for an event without a result, else the handler's result if any.
    template <typename R, typename... Args>
    auto raiseEvent(const Event<R(Args...)> &event, std::type_identity_t<Args>... args)
    {
        auto it = m_handlers.find(QLatin1StringView(event.name));
        const auto *handler = it == m_handlers.end()
                                  ? nullptr
                                  : std::any_cast<typename Event<R(Args...)>::Handler>(&it.value());
        if (it != m_handlers.end() && handler == nullptr)
            throw IllegalCastException(
                QStringLiteral("handler of %1.%2 has another signature")
                    .arg(QLatin1StringView(className()), QLatin1StringView(event.name)));
        if constexpr (std::is_void_v<R>) {
            if (handler != nullptr)
                (*handler)(widget(), args...);
            return handler != nullptr;
        } else {
            return handler != nullptr ? std::optional<R>((*handler)(widget(), args...))
                                      : std::optional<R>();
        }
    }

    // Design-time geometry in the window's coordinates and the edges the control follows.
    QRect designRect;
    bool lockLeft = false, lockTop = false, lockRight = false, lockBottom = false;
    QString initialParent;

private:
    QHash<QString, std::any> m_handlers;
};

// The control class of a widget made by the framework, or nullptr.
Control *AsControl(QWidget *widget);

} // namespace framework
