#include "core/files/lock_holder.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace lumivu
{

namespace
{

QByteArray ReadSmallFile(const QString &path)
{
    // The files of /proc report a size of 0: read to the end.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A process's command name as the system keeps it, without the line end that /proc adds: a name
// may begin or end with spaces, or hold a line end of its own. Empty when it cannot be read.
QByteArray CommandName(const QString &process)
{
    QByteArray name = ReadSmallFile(QStringLiteral("/proc/%1/comm").arg(process));
    if (name.endsWith('\n'))
        name.chop(1);
    return name;
}

struct ProcessUsers {
    qint64 real = -1;
    qint64 effective = -1;
};

// The real and effective user of a process, from its status ("Uid:\t1000\t1000\t1000\t1000"), or
// else the owner of its folder in /proc: its effective user, unless it changed users and may no
// longer be inspected (then root), which is why the status comes first.
std::optional<ProcessUsers> UsersOf(const QString &process)
{
    const QByteArray status = ReadSmallFile(QStringLiteral("/proc/%1/status").arg(process));
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool realOk = false;
        bool effectiveOk = false;
        const ProcessUsers users{.real = ids.value(0).toLongLong(&realOk),
                                 .effective = ids.value(1).toLongLong(&effectiveOk)};
        if (realOk && effectiveOk)
            return users;
        break;
    }
    struct stat st;
    if (::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(process)).constData(), &st) != 0)
        return std::nullopt;
    return ProcessUsers{.real = qint64(st.st_uid), .effective = qint64(st.st_uid)};
}

// The user's name in the system's user database; empty when it has none there.
QString UserName(uid_t uid)
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : 1024);
    for (;;) {
        struct passwd entry;
        struct passwd *found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == EINTR)
            continue;
        // An entry larger than any a user database holds is taken for none.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr ? QString::fromUtf8(found->pw_name) : QString();
    }
}

} // namespace

std::optional<LockHolder> FindLockHolder(quint64 device, quint64 inode)
{
    // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF", the device's major and minor numbers in
    // hexadecimal; a process waiting for the lock has a line of its own marked "->".
    const QByteArray wanted = QByteArray::number(major(dev_t(device)), 16) + ':' +
                              QByteArray::number(minor(dev_t(device)), 16) + ':' +
                              QByteArray::number(inode);
    for (const QByteArray &line : ReadSmallFile(QStringLiteral("/proc/locks")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK")
            continue;
        const QList<QByteArray> place = fields[5].split(':');
        if (place.size() != 3)
            continue;
        bool ok[3] = {};
        const QByteArray normalized = QByteArray::number(place[0].toULongLong(&ok[0], 16), 16) +
                                      ':' +
                                      QByteArray::number(place[1].toULongLong(&ok[1], 16), 16) +
                                      ':' + QByteArray::number(place[2].toULongLong(&ok[2]));
        if (!ok[0] || !ok[1] || !ok[2] || normalized != wanted)
            continue;
        const qint64 pid = fields[4].toLongLong();
        const QString process = QString::number(pid);
        const QByteArray name = pid > 0 ? CommandName(process) : QByteArray();
        if (name.isEmpty())
            return std::nullopt;
        LockHolder holder{.pid = pid, .name = QString::fromUtf8(name)};
        if (pid == ::getpid()) {
            holder.uid = qint64(::geteuid());
            holder.thisApplication = true;
            return holder;
        }
        // A process of the same name is another copy only when it is this user's too: anyone
        // may name a process so.
        if (const std::optional<ProcessUsers> users = UsersOf(process)) {
            const bool realOurs = users->real == qint64(::getuid());
            const bool effectiveOurs = users->effective == qint64(::geteuid());
            holder.otherUser = !realOurs || !effectiveOurs;
            // The user that is not this one: a program started by another user to act as this
            // one is that other user's.
            holder.uid = effectiveOurs ? users->real : users->effective;
            if (holder.otherUser)
                holder.userName = UserName(uid_t(holder.uid));
            holder.thisApplication = !holder.otherUser && name == CommandName("self");
        }
        return holder;
    }
    return std::nullopt;
}

std::optional<LockHolder> FindLockHolder(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    return FindLockHolder(quint64(st.st_dev), quint64(st.st_ino));
}

} // namespace lumivu
