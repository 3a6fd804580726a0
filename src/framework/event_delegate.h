#pragma once

#include "framework/control.h"

#include <QWidget>

#include <any>

namespace framework
{

class Window;

// A handler operation of a window, bound to a window: the delegate a control stores, the
// signature text of the operation's arguments and result, and whether the operation takes a
// given control (it names the class of control it handles).
struct BoundHandler {
    std::any delegate;
    QString signature;
    bool (*takes)(QWidget *control);
};

namespace detail
{
template <typename M> struct HandlerTraits;

template <typename W, typename C, typename R, typename... Args>
struct HandlerTraits<R (W::*)(C *, Args...)> {
    using Window = W;
    using ControlClass = C;
    using Function = std::function<R(QWidget *, Args...)>;
    static QString signature() { return SignatureText<R, Args...>(); }
};

// The window's handler `Method` (a member function taking the control that raised the event,
// then the event's arguments) bound to `window`, which must be of the method's class.
template <auto Method> BoundHandler BindHandler(Window *window)
{
    using Traits = HandlerTraits<decltype(Method)>;
    using C = typename Traits::ControlClass;
    auto *self = dynamic_cast<typename Traits::Window *>(window);
    if (self == nullptr)
        throw IllegalCastException(QStringLiteral("a handler bound to a window of another class"));
    return {typename Traits::Function([self](QWidget *control, auto... args) {
                // Installed only on a control that it takes.
                return (self->*Method)(dynamic_cast<C *>(control), args...);
            }),
            Traits::signature(),
            [](QWidget *control) { return dynamic_cast<C *>(control) != nullptr; }};
}
} // namespace detail

// A window's handler operation, for its bindings table: Handler<&Window1::PushButton1_Action>.
template <auto Method>
inline constexpr BoundHandler (*Handler)(Window *window) = &detail::BindHandler<Method>;

// One row of a window's event bindings table: the control by name, its event by name and the
// window's handler of that event.
struct EventBinding {
    const char *control;
    const char *event;
    BoundHandler (*handler)(Window *window);
};

} // namespace framework
