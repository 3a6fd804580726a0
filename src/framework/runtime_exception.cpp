/*
 * Builds the exception messages, prefixing the description with the kind of failure, for example
 * "Nil object: window of a control".
 */
#include "framework/runtime_exception.h"

namespace framework
{

RuntimeException::RuntimeException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

NilObjectException::NilObjectException(const QString &what)
    : RuntimeException(QStringLiteral("Nil object: %1").arg(what))
{
}

IllegalCastException::IllegalCastException(const QString &what)
    : RuntimeException(QStringLiteral("Illegal cast: %1").arg(what))
{
}

} // namespace framework
