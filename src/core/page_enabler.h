#pragma once

#include "core/files/file_io.h"
#include "core/files/work_folders.h"
#include "core/outcome.h"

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

// First free backup name. For each candidate: canMake(candidate) false => std::nullopt (no backup
// possible); else pendingPass() once; then exists(candidate) false => that name. The page's
// backup is then claimed from this number on, atomically, so that a name taken meanwhile is
// passed over.
struct BackupName {
    QString name;
    qint64 number; // k
};
std::optional<BackupName> ChooseBackupName(const QString &pageName,
                                           const std::function<bool(const QString &)> &canMake,
                                           const std::function<bool(const QString &)> &exists,
                                           const std::function<void()> &pendingPass = {});

struct PageResult {
    Outcome outcome; // its backupPath: the backup written, when one was
    // Which snippets went in; a page enabled with only one of its end tags lacks the other.
    bool headSnippetPlaced = false;
    bool slideshowSnippetPlaced = false;
};

// Enables one page file on disk. In this order: its folders are taken from other copies of the
// application, and what a killed run left there is put right; the backup name beside the page is
// chosen (pendingPass once per candidate); the page is read, if it is a regular file; a page in
// UTF-16 or UTF-32 or without either end tag is left alone; pendingPass once more; then, if the
// page is still the very file that was read, the new text takes its place (keeping its permissions,
// owner, rights and hard links; through a link, at its target), and the bytes read stand under the
// first free backup name from the chosen one on, never replacing a name (file_writer.h).
// A walk of many pages passes one RecoveredFolders for all of them.
PageResult EnablePage(const QString &pagePath, const std::function<void()> &pendingPass = {},
                      RecoveredFolders *recovered = nullptr);

namespace page_enabler_testing
{
// Adds `skew` bytes to the size every page rewrite computes for its new text, as a wrong count
// would: the rewrite must then fail without writing past its buffer. 0 restores the count.
void SetComputedSizeSkew(qsizetype skew);
} // namespace page_enabler_testing

} // namespace lumivu
