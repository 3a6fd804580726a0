#pragma once

#include "core/files/backup_naming.h"
#include "core/files/file_primitives.h"

#include <QByteArray>

#include <functional>

namespace lumivu
{

// A new file in a folder, complete before it takes a name. Its content is written while it has no
// name at all where the file system allows it, so that a kill at any moment leaves nothing behind;
// elsewhere under a hidden name that says it is a part ("part"), which the next run removes. A
// name it took that is not kept is taken away again, once it is seen to still hold this very file.
class StagedFile
{
public:
    StagedFile() = default;
    ~StagedFile() { withdraw(); }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // `leaf` is the name of the file it stands for; `unnamed` false stages it under a hidden name
    // from the start (where an unnamed file could not be named afterwards).
    FileResult create(int folder, const QByteArray &leaf, bool unnamed = true);
    bool created() const { return m_fd.valid(); }
    // Filled and finished: ready to take a name.
    bool complete() const { return m_complete; }
    // Staged without a name (it may still have none, or have taken one since).
    bool unnamed() const { return m_stagedUnnamed; }
    int fd() const { return m_fd.get(); }
    quint64 inode() const { return m_self.inode; }
    const FileIdentity &identity() const { return m_self; }

    // The owner and group of `attributes`, where the system allows it; true when it has both.
    bool giveOwner(const FileIdentity &attributes);
    // Writes the content, in pieces with the write-back started as it goes.
    FileResult fill(const FileContent &content, const PendingPass &pendingPass);
    // The rights of the open file `rightsFrom` (none when -1), then the permission bits (after the
    // data: writing clears the set-ID bits), then a sync and a check of the size. The bytes are on
    // the disk before any name points at them. `rightsKept` tells whether the rights came out the
    // same.
    FileResult finish(qint64 size, quint32 mode, int rightsFrom, bool *rightsKept = nullptr);

    // Gives the file `name` in folder, never replacing one: EEXIST when the name is taken, and
    // kNoUnnamedLinks when an unnamed file cannot be named here.
    FileResult claim(int folder, const QByteArray &name);
    // Gives the file the first free backup name from number `first` on.
    FileResult claimFree(int folder, const BackupNaming &naming, qint64 first, QString *claimed);

    const QByteArray &name() const { return m_name; }
    int folder() const { return m_folder; }
    // The name it took is its own for good: never taken away.
    void keep() { m_name.clear(); }
    // Takes the name away, if it still holds this file.
    void withdraw();

private:
    FileResult linkUnnamed(int folder, const QByteArray &name);
    FileResult renameTo(int folder, const QByteArray &name);

    file_primitives::Descriptor m_fd;
    FileIdentity m_self;
    bool m_unnamed = false;       // has never had a name
    bool m_stagedUnnamed = false; // was made without one
    bool m_complete = false;
    int m_folder = -1; // where the file has a name that is not yet its own for good
    QByteArray m_name;
};

// The whole of `bytes` as a complete new file in folder, with the mode (and, when giveOwner, the
// owner and group) of `attributes` and, best effort, the rights of the open file `rightsFrom` (-1:
// none); `claim` then names it, never replacing a name. Pending events run after every piece.
FileResult WriteCompleteFile(int folder, const QByteArray &leaf, const QByteArray &bytes,
                             const FileIdentity &attributes, bool giveOwner, int rightsFrom,
                             const std::function<FileResult(StagedFile &)> &claim,
                             const PendingPass &pendingPass = {});

// The whole of `bytes` under the first free backup name from number `first` on, in folder, as a
// complete file with the owner, group and permission bits of `attributes` and, best effort, the
// rights of the open file `rightsFrom` (-1: none). Pending events run after every piece.
FileResult WriteNewFileUnderFreeName(const QString &folder, const BackupNaming &naming,
                                     qint64 first, const QByteArray &bytes,
                                     const FileIdentity &attributes, int rightsFrom,
                                     QString *claimedName, const PendingPass &pendingPass = {});

} // namespace lumivu
