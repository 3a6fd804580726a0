#include "core/lock_holder.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// A process's command name, without its line end; empty when it cannot be read.
QString CommandName(const QString &process)
{
    return QString::fromUtf8(ReadSmallFile(QStringLiteral("/proc/%1/comm").arg(process)).trimmed());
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
        const QString name = pid > 0 ? CommandName(QString::number(pid)) : QString();
        if (name.isEmpty())
            return std::nullopt;
        const bool thisProcess = pid == ::getpid();
        return LockHolder{.pid = pid,
                          .name = name,
                          .thisApplication = thisProcess || name == CommandName("self")};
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
