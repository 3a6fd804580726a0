#include "core/files/authorship.h"

#include "core/files/file_primitives.h"

#include <QByteArray>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace lumivu
{

namespace
{

// The access ACL as the system stores it: a version, then entries of a tag, permissions and an id.
constexpr char kAclName[] = "system.posix_acl_access";
constexpr quint32 kAclVersion = 2;
constexpr qsizetype kAclHeader = 4;
constexpr qsizetype kAclEntry = 8;
constexpr quint16 kNamedUser = 0x02;
constexpr quint16 kOwningGroup = 0x04;
constexpr quint16 kNamedGroup = 0x08;
constexpr quint16 kMask = 0x10;
constexpr quint16 kOthers = 0x20;
constexpr quint16 kWrite = 0x02;

enum class AclWrite { None, Granted, Unknown };

// Whether the file's ACL lets anyone but its owner write: others directly, or a named user, a named
// group or the owning group within the mask.
AclWrite AclGrantsWrite(int fd)
{
    QByteArray acl(1024, Qt::Uninitialized);
    ssize_t size = ::fgetxattr(fd, kAclName, acl.data(), size_t(acl.size()));
    if (size < 0 && errno == ERANGE) {
        size = ::fgetxattr(fd, kAclName, nullptr, 0);
        if (size < 0)
            return AclWrite::Unknown;
        acl.resize(size);
        size = ::fgetxattr(fd, kAclName, acl.data(), size_t(acl.size()));
    }
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP ? AclWrite::None : AclWrite::Unknown;
    acl.truncate(size);
    if (acl.size() < kAclHeader || (acl.size() - kAclHeader) % kAclEntry != 0 ||
        qFromLittleEndian<quint32>(acl.constData()) != kAclVersion)
        return AclWrite::Unknown;
    bool maskWrites = true; // without a mask, the entries count as they stand
    bool othersWrite = false;
    bool someoneElseWrites = false;
    for (qsizetype at = kAclHeader; at < acl.size(); at += kAclEntry) {
        const auto tag = qFromLittleEndian<quint16>(acl.constData() + at);
        const bool writes = (qFromLittleEndian<quint16>(acl.constData() + at + 2) & kWrite) != 0;
        if (tag == kMask)
            maskWrites = writes;
        else if (tag == kOthers)
            othersWrite = writes;
        else if (tag == kNamedUser || tag == kOwningGroup || tag == kNamedGroup)
            someoneElseWrites = someoneElseWrites || writes;
    }
    return othersWrite || (someoneElseWrites && maskWrites) ? AclWrite::Granted : AclWrite::None;
}

} // namespace

Trust TrustIn(int folder)
{
    Trust trust;
    trust.self = quint32(::geteuid());
    trust.folderOwner = trust.self;
    if (FileIdentity place; file_primitives::FreshStat(folder, &place).ok())
        trust.folderOwner = place.ownerId;
    return trust;
}

bool OnlyTrustedCouldWrite(int fd, const FileIdentity &fresh, const Trust &trust)
{
    return fresh.isRegular() && trust.owns(fresh) && (fresh.mode & (S_IWGRP | S_IWOTH)) == 0 &&
           AclGrantsWrite(fd) == AclWrite::None;
}

} // namespace lumivu
