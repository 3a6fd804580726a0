#pragma once

#include "framework/runtime_exception.h"

#include <QEvent>
#include <QObject>

// An object whose handler of a posted QEvent::User fails unexpectedly, as a handler of the
// system's might: post it one to make an event pass deliver the failure.
class FailingObject : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw framework::NilObjectException("a control");
        return QObject::event(event);
    }
};
