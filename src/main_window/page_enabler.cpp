#include "main_window/page_enabler.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cstring>

namespace lumivu
{

namespace
{

constexpr qsizetype kTagLength = 7; // "</head>" and "</body>"

QByteArray ViewerUrl(const char *path)
{
    return QByteArray("http://") + kViewerHost + path;
}

// True when an end tag "</name>" with a four-letter name starts at p, in any letter case.
bool IsEndTagAt(const char *p, const char *end, const char (&name)[5])
{
    if (end - p < kTagLength || p[0] != '<' || p[1] != '/' || p[6] != '>')
        return false;
    for (int i = 0; i < 4; ++i) {
        // ASCII letters only: OR-ing 0x20 maps 'A'..'Z' to 'a'..'z' and no other byte onto them.
        if ((p[2 + i] | 0x20) != name[i])
            return false;
    }
    return true;
}

struct PageScan {
    qsizetype head = -1;    // offset of the first "</head>", -1 when none
    qsizetype body = -1;    // offset of the first "</body>", -1 when none
    qsizetype loneEnds = 0; // lone CRs and lone LFs: each grows by one byte to become CR LF
};

PageScan ScanPage(const char *begin, const char *end)
{
    PageScan scan;
    for (const char *p = begin; p < end; ++p) {
        switch (*p) {
        case '\r':
            if (p + 1 < end && p[1] == '\n')
                ++p;
            else
                ++scan.loneEnds;
            break;
        case '\n':
            ++scan.loneEnds;
            break;
        case '<':
            if (scan.head < 0 && IsEndTagAt(p, end, "head"))
                scan.head = p - begin;
            else if (scan.body < 0 && IsEndTagAt(p, end, "body"))
                scan.body = p - begin;
            break;
        default:
            break;
        }
    }
    return scan;
}

// Copies [from, to) to out with every line end made CR LF; returns the new end of out. A segment
// never ends between the CR and LF of a pair: segments end at a tag or at the end of the page.
char *CopyWithCrLf(const char *from, const char *to, char *out)
{
    while (from < to) {
        const char *stop = from;
        while (stop < to && *stop != '\r' && *stop != '\n')
            ++stop;
        std::memcpy(out, from, stop - from);
        out += stop - from;
        if (stop == to)
            break;
        from = (*stop == '\r' && stop + 1 < to && stop[1] == '\n') ? stop + 2 : stop + 1;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

char *Append(const QByteArray &bytes, char *out)
{
    std::memcpy(out, bytes.constData(), bytes.size());
    return out + bytes.size();
}

// Writes the whole of bytes to path through a temporary file that replaces path only when complete.
bool WriteWhole(const QString &path, const QByteArray &bytes,
                std::optional<QFileDevice::Permissions> permissions, QString *reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    // Best effort: some file systems keep no permissions, and that must not stop the write.
    if (permissions)
        file.setPermissions(*permissions);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

PageResult Failed(PageFailure failure, const QString &reason)
{
    PageResult result;
    result.failure = failure;
    result.reason = reason;
    return result;
}

} // namespace

QByteArray HeadSnippet()
{
    return QByteArray("<link id=\"gallery\" rel=\"alternate\" href=\"photos.rss\" "
                      "type=\"application/rss+xml\">\r\n"
                      "<script type=\"text/javascript\" src=\"") +
           ViewerUrl("/current/lumivu.js") + "\"> </script>\r\n";
}

QByteArray SlideshowSnippet()
{
    return QByteArray("<a href=\"javascript:LumivuLite.start();\">Start Slideshow <img src=\"") +
           ViewerUrl("/images/LumivuButton.png") +
           "\" alt=\"Lumivu\" width=\"16\" height=\"12\" border=\"0\" align=\"absmiddle\"></a>\r\n";
}

QByteArray RewritePageText(const QByteArray &page)
{
    const char *const begin = page.constData();
    const char *const end = begin + page.size();
    const PageScan scan = ScanPage(begin, end);

    struct Insertion {
        qsizetype at;
        QByteArray text; // the snippet followed by the tag in lower case
    };
    std::array<Insertion, 2> insertions = {
        Insertion{scan.head, HeadSnippet() + "</head>"},
        Insertion{scan.body, SlideshowSnippet() + "</body>"},
    };
    if (insertions[1].at < insertions[0].at)
        std::swap(insertions[0], insertions[1]);

    qsizetype size = page.size() + scan.loneEnds;
    for (const Insertion &insertion : insertions) {
        if (insertion.at >= 0)
            size += insertion.text.size() - kTagLength;
    }

    QByteArray result(size, Qt::Uninitialized);
    char *out = result.data();
    const char *from = begin;
    for (const Insertion &insertion : insertions) {
        if (insertion.at < 0)
            continue;
        out = CopyWithCrLf(from, begin + insertion.at, out);
        out = Append(insertion.text, out);
        from = begin + insertion.at + kTagLength;
    }
    out = CopyWithCrLf(from, end, out);
    Q_ASSERT(out == result.constData() + result.size());
    return result;
}

std::optional<QString> ChooseBackupName(const QString &pageName,
                                        const std::function<bool(const QString &)> &canMake,
                                        const std::function<bool(const QString &)> &exists,
                                        const std::function<void()> &pendingPass)
{
    for (qint64 k = 0;; ++k) {
        const QString candidate = pageName + QStringLiteral(".bak") + QString::number(k);
        if (!canMake(candidate))
            return std::nullopt;
        if (pendingPass)
            pendingPass();
        if (!exists(candidate))
            return candidate;
    }
}

PageResult EnablePage(const QString &pagePath, const std::function<void()> &pendingPass)
{
    QFile page(pagePath);
    if (!page.open(QIODevice::ReadOnly)) {
        return Failed(QFileInfo::exists(pagePath) ? PageFailure::CannotRead : PageFailure::Missing,
                      page.errorString());
    }

    // The backup lies beside the page as listed, also when the page is a link to a file elsewhere.
    const QFileInfo pageInfo(pagePath);
    const QString folder = pageInfo.absolutePath();
    const auto canMake = [&folder](const QString &) { return QFileInfo(folder).isDir(); };
    // A dangling link takes its name too: writing through it would put the backup somewhere else.
    const auto exists = [&folder](const QString &name) {
        const QFileInfo item(QDir(folder).filePath(name));
        return item.exists() || item.isSymLink();
    };
    const std::optional<QString> backupName =
        ChooseBackupName(pageInfo.fileName(), canMake, exists, pendingPass);
    if (!backupName) {
        return Failed(PageFailure::NoBackup,
                      qt_error_string(QFileInfo::exists(folder) ? ENOTDIR : ENOENT));
    }

    const QByteArray bytes = page.readAll();
    if (page.error() != QFileDevice::NoError)
        return Failed(PageFailure::CannotRead, page.errorString());
    // A backup of a private page stays private, and the page keeps its permissions. The "user"
    // flags tell what this process may do; Qt would turn them into owner bits, so they are dropped.
    const QFileDevice::Permissions permissions =
        page.permissions() &
        ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    page.close();

    PageResult result;
    const QString backupPath = QDir(folder).filePath(*backupName);
    if (!WriteWhole(backupPath, bytes, permissions, &result.reason)) {
        result.failure = PageFailure::NoBackup;
        return result;
    }
    result.backupPath = backupPath;

    // The page keeps its exact permissions (the save would add the owner's write bit to a read-only
    // page), and a link stays a link: the save goes to its target.
    if (!WriteWhole(pagePath, RewritePageText(bytes), permissions, &result.reason))
        result.failure = PageFailure::CannotWrite;
    return result;
}

QString DescribePageFailure(PageFailure failure)
{
    switch (failure) {
    case PageFailure::None:
        return QString();
    case PageFailure::Missing:
        return QStringLiteral("missing file");
    case PageFailure::NoBackup:
        return QStringLiteral("no backup possible");
    case PageFailure::CannotRead:
        return QStringLiteral("cannot read");
    case PageFailure::CannotWrite:
        return QStringLiteral("cannot write");
    }
    return QString();
}

} // namespace lumivu
