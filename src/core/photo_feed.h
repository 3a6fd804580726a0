#pragma once

#include "core/files/file_io.h"
#include "core/outcome.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace lumivu
{

// The Media RSS namespace URI written in the rss start tag.
inline constexpr char kMediaRssNamespace[] = "http://search.yahoo.com/mrss";

// The feed is built whole in memory and then written in one piece, so its size is what the build
// costs in memory (and the save may need a second copy on its way to the disk). A count typed by
// mistake (millions of photos, or a placeholder thousands of letters wide) must not exhaust the
// machine: feeds larger than this are refused before anything is built.
inline constexpr qint64 kMaxPhotoFeedBytes = qint64(1) << 30; // 1 GiB

// The three address patterns of the feed, each relative to the folder of the album's index pages.
struct PhotoFeedPatterns {
    QString link;
    QString picture;
    QString thumbnail;
};

// The photo count typed by the user: a whole number from 1 up, with spaces around it and a plus
// sign in front allowed. Anything else ("1,000", "12abc", "1e3", "2.5", "0", a number beyond 32
// bits) is no count.
std::optional<qint32> ParsePhotoCount(const QString &text);

// Which pattern holds a character that XML 1.0 cannot hold (a control character other than tab,
// line feed and carriage return, a lone surrogate, U+FFFE, U+FFFF), and which character.
enum class PatternField { Link, Picture, Thumbnail };
struct InvalidFeedCharacter {
    PatternField field;
    char32_t character;
};
std::optional<InvalidFeedCharacter> FindInvalidFeedCharacter(const PhotoFeedPatterns &patterns);

// Expansion of one pattern for one number, NOT XML-escaped (what the user typed, placeholders
// replaced).
//
// A placeholder is "<", one or more letters N (either case) and ">". The first placeholder's
// letter count is the width: the number is written with at least that many digits, zeros in
// front, and a longer number is never cut. Every placeholder of the pattern takes these same
// digits. A pattern without a placeholder expands to the empty text. A negative number keeps its
// sign in front of the padded digits.
QString ReplacePlaceHolders(const QString &pattern, qint32 number);

// Exact byte size of the feed BuildPhotoFeed would produce, computed without building it.
// A count below 1 gives the feed without items. Sizes beyond the range of qint64 saturate at its
// maximum.
qint64 PhotoFeedSize(qint32 count, const PhotoFeedPatterns &patterns);

// The whole feed as UTF-8 bytes: one item per photo numbered 1 to count, the three expansions
// XML-escaped (tab, line feed and carriage return as character references, so that they read
// back as they were). The patterns must hold no character FindInvalidFeedCharacter finds.
// pendingPass (may be empty) is called once per leading zero added in each expansion and once per
// item after the item's last line, in item order.
//
// When PhotoFeedSize exceeds kMaxPhotoFeedBytes, nothing is built, pendingPass is not called and
// there is no feed.
std::optional<QByteArray> BuildPhotoFeed(qint32 count, const PhotoFeedPatterns &patterns,
                                         const std::function<void()> &pendingPass = {});

// Writes the feed as the whole content of the file at path: complete or not at all, keeping the
// permissions, owner, rights and other names of a file it replaces. A file that changes after the
// save first looked at it, or one that appears where there was none, is left as it is:
// ChangedMeanwhile.
Outcome SavePhotoFeed(const QString &path, const QByteArray &feed,
                      const PendingPass &pendingPass = {});

} // namespace lumivu
