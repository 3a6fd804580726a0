#pragma once

#include <QByteArray>
#include <QtEndian>

#include <sys/types.h>

// An access ACL as the system stores it ("system.posix_acl_access"): the owner and `user` may read
// and write, the group read, the mask lets read and write through, others nothing.
inline QByteArray AclGivingUserReadWrite(uid_t user)
{
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id) {
        QByteArray bytes(8, '\0');
        qToLittleEndian(tag, bytes.data());
        qToLittleEndian(permissions, bytes.data() + 2);
        qToLittleEndian(id, bytes.data() + 4);
        return bytes;
    };
    constexpr quint32 kNoId = 0xFFFFFFFF;
    return QByteArray("\x02\0\0\0", 4) + entry(0x01, 6, kNoId) + entry(0x02, 6, quint32(user)) +
           entry(0x04, 4, kNoId) + entry(0x10, 6, kNoId) + entry(0x20, 0, kNoId);
}
