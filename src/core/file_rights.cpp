#include "core/file_rights.h"

#include "core/system_calls.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace lumivu
{

namespace
{

// The names of the descriptor's extended attributes; false when they cannot be listed. A file
// system without them has none.
bool Names(int fd, QList<QByteArray> *names)
{
    names->clear();
    QByteArray list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(size);
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got >= 0) {
            list.resize(got);
            break;
        }
        if (errno != ERANGE) // grown meanwhile: asked again
            return false;
    }
    for (const QByteArray &name : list.split('\0')) {
        if (!name.isEmpty())
            names->append(name);
    }
    std::sort(names->begin(), names->end());
    return true;
}

bool Value(int fd, const QByteArray &name, QByteArray *value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size);
        const ssize_t got = ::fgetxattr(fd, name.constData(), value->data(), size_t(size));
        if (got >= 0) {
            value->resize(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

} // namespace

bool CopyRights(int from, int to)
{
    QList<QByteArray> wanted;
    QList<QByteArray> present;
    if (!Names(from, &wanted) || !Names(to, &present))
        return false;
    // One attribute that cannot be carried (a capability a file system refuses) does not keep the
    // others, the ACL among them, from the file: every one is tried.
    bool allCarried = true;
    for (const QByteArray &name : present) {
        if (!wanted.contains(name) && system_calls::Fremovexattr(to, name.constData()) != 0)
            allCarried = false;
    }
    for (const QByteArray &name : wanted) {
        QByteArray value;
        if (!Value(from, name, &value)) {
            allCarried = false;
            continue;
        }
        QByteArray there;
        if (present.contains(name) && Value(to, name, &there) && there == value)
            continue;
        if (system_calls::Fsetxattr(to, name.constData(), value.constData(), size_t(value.size()),
                                    0) != 0)
            allCarried = false;
    }
    if (!allCarried)
        return false;
    // Looked at again: a file system may take an attribute and keep it otherwise.
    QList<QByteArray> now;
    if (!Names(to, &now) || now != wanted)
        return false;
    for (const QByteArray &name : wanted) {
        QByteArray value;
        QByteArray there;
        if (!Value(from, name, &value) || !Value(to, name, &there) || value != there)
            return false;
    }
    return true;
}

} // namespace lumivu
