#pragma once

#include "core/files/file_io.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace lumivu
{

// The hidden names the writer gives files for a moment, beside the file they stand for. Each says
// whose file it is and what it holds, so that the next run in the folder can put right what a kill
// left under it:
//   .<leaf>.lumivu-part-<r>          a file still being written: never the only copy of anything
//   .<leaf>.lumivu-copy-<r>          a complete copy of the file, made before a write in place
//   .<leaf>.lumivu-swap<k><inode>-<r> the new file, staged for an exchange; once exchanged, the
//                                    name holds the old file, which the inode then tells apart
//   .<leaf>.lumivu-aside<k>-<r>      the old file, moved aside
//   .<leaf>.lumivu-mark-<r>          the mark of a write in place; it names the copy and what
//                                    proves it (write_mark.h). An earlier version named every
//                                    mark .<leaf>.lumivu-mark, which is read as one too.
//   .<leaf>.lumivu-drop-<r>          a leftover about to be removed, checked under a name of its
//                                    own first
//   .<leaf>.lumivu-kept-<r>          another program's file that could not go back under the
//                                    name, where no backup is kept: never taken for a leftover
// where <k> is "b" when the old file is to become a backup and "d" when it is to be dropped, and
// <r> a random text from the system's source, which no one can foresee from the names seen before.
// A name has at most 255 bytes, and all but <leaf> takes up to 48 of them: for a leaf of 200 bytes
// or more, <leaf> is its first 167 bytes, "~" and the first 16 bytes of the SHA-256 of the whole
// leaf in lower-case hex, 200 bytes in all, a length that no leaf standing whole has:
//   .<first 167 bytes of the leaf>~<32 hex digits>.lumivu-part-<r>, and so on for every role
// Such a name alone does not give the leaf back; the one name in the folder that has the same first
// bytes and digest does (standsFor).
struct LeftoverName {
    enum class Role { Part, Copy, Swap, Aside, Mark, Kept, Drop };

    QByteArray leaf; // the name of the file it stands for; see `cut`
    Role role = Role::Part;
    bool keepOriginal = false; // Swap, Aside: the old file becomes a backup
    quint64 inode = 0;         // Swap: the new file's own
    bool cut = false; // parsed from the hidden name of a long leaf: `leaf` holds only what it keeps

    // A new name of this kind, with a random part.
    QByteArray make() const;
    // True when it stands for the file named `name`: its leaf, or, where that is cut, the long
    // name whose first bytes and digest it keeps.
    bool standsFor(const QByteArray &name) const;
    // What a name in a folder is, when it is one of these.
    static std::optional<LeftoverName> parse(const QByteArray &name);
};

// Gives `claim` new names of the kind given, one after another, until it takes one or fails for
// another reason than that the name is taken (EEXIST). `claimed`, when given, receives the last
// name tried.
FileResult ClaimFreshName(const LeftoverName &kind,
                          const std::function<FileResult(const QByteArray &name)> &claim,
                          QByteArray *claimed = nullptr);

namespace leftover_name_testing
{
// The next names made for `role` are these, whole and in order; random ones follow.
void SetNextNames(LeftoverName::Role role, const QList<QByteArray> &names);
// How many of them are still to be made.
qsizetype NextNamesLeft();
} // namespace leftover_name_testing

} // namespace lumivu
