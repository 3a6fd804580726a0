#pragma once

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

// First free "<pageName>.bak<k>", k = 0, 1, 2, ... For each candidate: canMake(candidate) false =>
// std::nullopt (no backup possible); else pendingPass() once; then exists(candidate) false => that
// name.
std::optional<QString> ChooseBackupName(const QString &pageName,
                                        const std::function<bool(const QString &)> &canMake,
                                        const std::function<bool(const QString &)> &exists,
                                        const std::function<void()> &pendingPass = {});

enum class PageFailure { None, Missing, NoBackup, CannotRead, CannotWrite };

struct PageResult {
    PageFailure failure = PageFailure::None;
    QString backupPath; // the backup written, when one was
    QString reason;     // the system's reason when failure != None
};

// Enables one page file on disk: chooses the backup name beside it, reads the page once, writes
// those bytes to the backup and only when that is complete writes the new text over the page.
PageResult EnablePage(const QString &pagePath, const std::function<void()> &pendingPass = {});

// A short English text for a failure, for the message that lists them ("<path>: <text>: <reason>").
QString DescribePageFailure(PageFailure failure);

} // namespace lumivu
