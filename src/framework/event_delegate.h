#pragma once

#include "framework/runtime_exception.h"

#include <QWidget>

#include <any>
#include <functional>

namespace framework
{

namespace detail
{
template <typename M> struct HandlerTraits;

template <typename W, typename C, typename R, typename... Args>
struct HandlerTraits<R (W::*)(C *, Args...)> {
    using Window = W;
    using ControlClass = C;
    using Function = std::function<R(QWidget *, Args...)>;
};
} // namespace detail

// A delegate of the window's handler `Method` (a member function taking the control that raised
// the event, then the event's arguments), bound to `window`, in the form Control stores it.
template <auto Method>
std::any MakeDelegate(typename detail::HandlerTraits<decltype(Method)>::Window *window)
{
    using Traits = detail::HandlerTraits<decltype(Method)>;
    using C = typename Traits::ControlClass;
    return typename Traits::Function([window](QWidget *control, auto... args) {
        C *typed = dynamic_cast<C *>(control);
        if (typed == nullptr)
            throw IllegalCastException(QStringLiteral("control is not of the handler's class"));
        return (window->*Method)(typed, args...);
    });
}

// One row of a window's event bindings table.
template <typename W> struct EventBinding {
    const char *control;
    const char *event;
    std::any (*delegate)(W *window);
    const char *signature;
};

} // namespace framework
