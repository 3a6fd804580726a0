#pragma once

#include <QString>

#include <stdexcept>

namespace framework
{

// Base of the exceptions the system raises itself. Nothing catches them but start-up and the
// application's event dispatch, which report them once and end the run.
class RuntimeException : public std::runtime_error
{
public:
    explicit RuntimeException(const QString &message);
    virtual const char *className() const { return "RuntimeException"; }
};

// Raised where an object is needed and there is none: a control looked up by a name that is not
// there, a missing picture, a missing application object.
class NilObjectException : public RuntimeException
{
public:
    explicit NilObjectException(const QString &what);
    const char *className() const override { return "NilObjectException"; }
};

// Raised where an object is not of the class it is taken as.
class IllegalCastException : public RuntimeException
{
public:
    explicit IllegalCastException(const QString &what);
    const char *className() const override { return "IllegalCastException"; }
};

// A nil check that raises NilObjectException with a description of what was missing.
template <typename T> T *CheckNil(T *object, const char *what)
{
    if (object == nullptr)
        throw NilObjectException(QString::fromUtf8(what));
    return object;
}

} // namespace framework
