#include "core/files/leftover_name.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

namespace lumivu
{

namespace
{

const QByteArray kMarker = ".lumivu-";
// Names are at most 255 bytes. A leaf shorter than this stands whole in a hidden name; a longer
// one by its first kKeptBytes, "~" and kDigestDigits of its digest: this many bytes in all, which
// leaves room for the longest token (a swap's, with a 20-digit inode) and the random part.
constexpr qsizetype kMaxLeaf = 200;
constexpr qsizetype kDigestDigits = 32;
constexpr qsizetype kKeptBytes = kMaxLeaf - 1 - kDigestDigits;

// leftover_name_testing: the names make() gives next for one role.
LeftoverName::Role g_nextNamesRole = LeftoverName::Role::Part;
QList<QByteArray> g_nextNames;

// Only what make() writes: lower-case letters and digits, and no leading zero in a number.
bool IsBase36(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

bool IsHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// What the hidden names of `leaf` hold of it.
QByteArray HiddenLeaf(const QByteArray &leaf)
{
    if (leaf.size() < kMaxLeaf)
        return leaf;
    const QByteArray digest = QCryptographicHash::hash(leaf, QCryptographicHash::Sha256).toHex();
    return leaf.left(kKeptBytes) + '~' + digest.left(kDigestDigits);
}

// True when a leaf in a hidden name has the form HiddenLeaf gives a long one.
bool IsCutLeaf(const QByteArray &text)
{
    return text.size() == kMaxLeaf && text[kKeptBytes] == '~' &&
           IsHex(QByteArrayView(text).sliced(kKeptBytes + 1));
}

bool IsDecimal(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= 20 && (text.size() == 1 || text[0] != '0') &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArray Token(const LeftoverName &name)
{
    const QByteArray kind = name.keepOriginal ? "b" : "d";
    switch (name.role) {
    case LeftoverName::Role::Part:
        return "part";
    case LeftoverName::Role::Copy:
        return "copy";
    case LeftoverName::Role::Swap:
        return "swap" + kind + QByteArray::number(name.inode);
    case LeftoverName::Role::Aside:
        return "aside" + kind;
    case LeftoverName::Role::Mark:
        return "mark";
    case LeftoverName::Role::Kept:
        return "kept";
    case LeftoverName::Role::Drop:
        return "drop";
    }
    return {};
}

} // namespace

QByteArray LeftoverName::make() const
{
    if (role == g_nextNamesRole && !g_nextNames.isEmpty())
        return g_nextNames.takeFirst();
    const QByteArray prefix = "." + HiddenLeaf(leaf) + kMarker + Token(*this);
    // Not the global generator: it is a Mersenne Twister, whose every later output follows from a
    // few hundred seen.
    return prefix + "-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

bool LeftoverName::standsFor(const QByteArray &name) const
{
    if (!cut)
        return name == leaf;
    // The first bytes are looked at before any digest is made.
    return name.size() >= kMaxLeaf && name.startsWith(QByteArrayView(leaf).first(kKeptBytes)) &&
           HiddenLeaf(name) == leaf;
}

std::optional<LeftoverName> LeftoverName::parse(const QByteArray &name)
{
    const qsizetype marker = name.lastIndexOf(kMarker);
    if (!name.startsWith('.') || marker <= 1)
        return std::nullopt;
    LeftoverName parsed;
    parsed.leaf = name.mid(1, marker - 1);
    if (parsed.leaf.size() >= kMaxLeaf) {
        if (!IsCutLeaf(parsed.leaf))
            return std::nullopt;
        parsed.cut = true;
    }
    const QByteArray rest = name.mid(marker + kMarker.size());
    // The one name an earlier version gave every mark.
    if (rest == "mark") {
        parsed.role = Role::Mark;
        return parsed;
    }
    const qsizetype dash = rest.indexOf('-');
    if (dash < 0 || !IsBase36(rest.mid(dash + 1)))
        return std::nullopt;
    const QByteArray token = rest.left(dash);
    const auto kind = [&](qsizetype at) -> std::optional<bool> {
        if (token.size() <= at || (token[at] != 'b' && token[at] != 'd'))
            return std::nullopt;
        return token[at] == 'b';
    };
    if (token == "part") {
        parsed.role = Role::Part;
    } else if (token == "copy") {
        parsed.role = Role::Copy;
    } else if (token == "mark") {
        parsed.role = Role::Mark;
    } else if (token == "kept") {
        parsed.role = Role::Kept;
    } else if (token == "drop") {
        parsed.role = Role::Drop;
    } else if (token.startsWith("aside") && token.size() == 6 && kind(5)) {
        parsed.role = Role::Aside;
        parsed.keepOriginal = *kind(5);
    } else if (token.startsWith("swap") && kind(4)) {
        bool number = false;
        parsed.inode = token.mid(5).toULongLong(&number);
        if (!number || !IsDecimal(token.mid(5)))
            return std::nullopt;
        parsed.role = Role::Swap;
        parsed.keepOriginal = *kind(4);
    } else {
        return std::nullopt;
    }
    return parsed;
}

FileResult ClaimFreshName(const LeftoverName &kind,
                          const std::function<FileResult(const QByteArray &name)> &claim,
                          QByteArray *claimed)
{
    for (;;) {
        const QByteArray name = kind.make();
        const FileResult result = claim(name);
        if (result.error() != EEXIST) {
            if (claimed != nullptr)
                *claimed = name;
            return result;
        }
    }
}

namespace leftover_name_testing
{
void SetNextNames(LeftoverName::Role role, const QList<QByteArray> &names)
{
    g_nextNamesRole = role;
    g_nextNames = names;
}

qsizetype NextNamesLeft()
{
    return g_nextNames.size();
}
} // namespace leftover_name_testing

} // namespace lumivu
