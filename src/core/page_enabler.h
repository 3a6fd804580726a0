#pragma once

#include "core/file_io.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Enabling an index page for the viewer: a numbered backup beside the page, then the page rewritten
// with the feed link and the viewer's script in its head and a slideshow link at the end of its
// body.
namespace lumivu
{

// The one web server that serves the viewer; used in both snippet URLs.
inline constexpr char kViewerHost[] = "www.lumivu.com";

QByteArray HeadSnippet();      // the two head lines, each followed by CR LF
QByteArray SlideshowSnippet(); // the slideshow line, followed by CR LF

// The page's bytes to the new bytes: every line end (CR, LF, CR LF each count as one) becomes CR
// LF, the head snippet goes before the first "</head>" and the slideshow snippet before the first
// "</body>". The tags are found whatever their letter case and written back in lower case.
QByteArray RewritePageText(const QByteArray &page);

// Text in which every character takes two or four bytes: inserting ASCII bytes would break it.
enum class WideText { None, Utf16, Utf32 };
// Told by a byte-order mark, or by the zero bytes that such text puts beside ASCII characters.
WideText DetectWideText(const QByteArray &page);

// The backup names of a page are "<pageName>.bak<k>", k = 0, 1, 2, ...
struct BackupName {
    QString name;
    qint64 number; // k
};
QString BackupBase(const QString &pageName); // "<pageName>.bak"

// First free backup name. For each candidate: canMake(candidate) false => std::nullopt (no backup
// possible); else pendingPass() once; then exists(candidate) false => that name. The page's
// backup is then claimed from this number on, atomically, so that a name taken meanwhile is
// passed over.
std::optional<BackupName> ChooseBackupName(const QString &pageName,
                                           const std::function<bool(const QString &)> &canMake,
                                           const std::function<bool(const QString &)> &exists,
                                           const std::function<void()> &pendingPass = {});

enum class PageFailure {
    None,
    Missing,          // nothing of that name
    NotRegularFile,   // a folder, a pipe, a device...: never opened
    CannotRead,       // left as it was
    Utf16Text,        // left as it was
    Utf32Text,        // left as it was
    NoEndTags,        // neither "</head>" nor "</body>": left as it was, no backup
    NoBackup,         // left as it was
    CannotWrite,      // left as it was, with a backup
    ChangedMeanwhile, // written to by someone else meanwhile: left as it now is
    Damaged,          // an in-place write failed and could not be undone: the backup holds it
};

struct PageResult {
    PageFailure failure = PageFailure::None;
    QString backupPath; // the backup written, when one was
    FileResult status;  // the system's error behind the failure, when there is one
    // Which snippets went in; a page enabled with only one of its end tags lacks the other.
    bool headSnippetPlaced = false;
    bool slideshowSnippetPlaced = false;
};

// Enables one page file on disk. In this order: the backup name beside the page is chosen
// (pendingPass once per candidate); the page is read, if it is a regular file; a page in UTF-16
// or UTF-32 or without either end tag is left alone; pendingPass once more; the bytes read go to
// the backup under the first free name from the chosen one on, claimed so that no existing file
// is ever replaced; then, if the page is still the very file that was read, the new text takes
// its place (keeping its permissions, owner and hard links; through a link, at its target).
PageResult EnablePage(const QString &pagePath, const std::function<void()> &pendingPass = {});

// A short English text for a failure, for the report that lists them.
QString DescribePageFailure(PageFailure failure);

namespace page_enabler_testing
{
// Adds `skew` bytes to the size every page rewrite computes for its new text, as a wrong count
// would: the rewrite must then fail without writing past its buffer. 0 restores the count.
void SetComputedSizeSkew(qsizetype skew);
} // namespace page_enabler_testing

} // namespace lumivu
