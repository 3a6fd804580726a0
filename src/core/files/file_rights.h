#pragma once

// Who may read and write a file beyond its permission bits: its access control list and its other
// extended attributes (an ACL is one of them, "system.posix_acl_access").
#include <QByteArray>
#include <QList>

namespace lumivu
{

// A file's extended attributes as read from it: their names, in order, and their values.
struct Rights {
    QList<QByteArray> names;
    QList<QByteArray> values;
};

// The attributes of the open file, every one that can be read; false when one cannot be.
bool ReadRights(int fd, Rights *rights);

// Makes the extended attributes of the open file `to` exactly `rights`: each is set, and any that
// `to` has beyond them (an ACL inherited from the folder) is removed. One that is refused does not
// stop the others. True when they came out the same; false where the file system or the system
// refused one. An attribute that already holds its value is left as it is.
bool SetRights(int to, const Rights &rights);

// Makes the extended attributes of `to` exactly those of `from`, both open descriptors: each of
// `from`'s is set on `to`, and any that `to` has and `from` has not (an ACL inherited from the
// folder) is removed. One that is refused does not stop the others. True when they came out the
// same; false where the file system or the system refused one, and a new file would then not keep
// them.
bool CopyRights(int from, int to);

} // namespace lumivu
