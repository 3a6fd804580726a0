#include "core/files/file_rights.h"

#include "core/files/system_calls.h"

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

bool ReadRights(int fd, Rights *rights)
{
    *rights = Rights();
    QList<QByteArray> names;
    if (!Names(fd, &names))
        return false;
    // Every one that can be read, even when another cannot.
    bool all = true;
    for (const QByteArray &name : names) {
        QByteArray value;
        if (!Value(fd, name, &value)) {
            all = false;
            continue;
        }
        rights->names.append(name);
        rights->values.append(value);
    }
    return all;
}

bool SetRights(int to, const Rights &rights)
{
    QList<QByteArray> present;
    if (!Names(to, &present))
        return false;
    // One attribute that cannot be carried (a capability a file system refuses) does not keep the
    // others, the ACL among them, from the file: every one is tried.
    bool allCarried = true;
    for (const QByteArray &name : present) {
        if (!rights.names.contains(name) && system_calls::Fremovexattr(to, name.constData()) != 0)
            allCarried = false;
    }
    for (qsizetype i = 0; i < rights.names.size(); ++i) {
        const QByteArray &name = rights.names[i];
        const QByteArray &value = rights.values[i];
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
    Rights now;
    return ReadRights(to, &now) && now.names == rights.names && now.values == rights.values;
}

bool CopyRights(int from, int to)
{
    QList<QByteArray> names;
    if (!Names(from, &names))
        return false;
    // What can be read is carried, even when one of them cannot be.
    Rights rights;
    const bool read = ReadRights(from, &rights);
    return SetRights(to, rights) && read;
}

} // namespace lumivu
