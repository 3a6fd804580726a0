#include "main_window/page_enabler.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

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

// The first c in [from, to), or to when there is none. memchr keeps a 100 MB page fast.
const char *Find(const char *from, const char *to, char c)
{
    const void *found = std::memchr(from, c, to - from);
    return found ? static_cast<const char *>(found) : to;
}

// The first end tag "</name>" in [begin, end), in any letter case; end when there is none.
const char *FindEndTag(const char *begin, const char *end, const char (&name)[5])
{
    for (const char *p = begin; (p = Find(p, end, '<')) != end; ++p) {
        if (IsEndTagAt(p, end, name))
            return p;
    }
    return end;
}

// Lone CRs and lone LFs: each grows by one byte when it becomes CR LF; a CR LF pair stays as it is.
qsizetype CountLoneLineEnds(const char *begin, const char *end)
{
    qsizetype count = 0;
    for (const char *p = begin; (p = Find(p, end, '\n')) != end; ++p)
        ++count;
    for (const char *p = begin; (p = Find(p, end, '\r')) != end; ++p)
        count += (p + 1 < end && p[1] == '\n') ? -1 : 1;
    return count;
}

// Puts [from, to) with every line end made CR LF. A segment never ends between the CR and LF of a
// pair: segments end at a tag or at the end of the page.
template <typename Put> void PutWithCrLf(const char *from, const char *to, Put &put)
{
    const char *cr = Find(from, to, '\r');
    const char *lf = Find(from, to, '\n');
    for (;;) {
        const char *stop = std::min(cr, lf);
        put(from, stop - from);
        if (stop == to)
            return;
        put("\r\n", 2);
        if (stop == cr) {
            from = (lf != to && lf == cr + 1) ? lf + 1 : cr + 1;
            cr = Find(from, to, '\r');
        } else {
            from = lf + 1;
        }
        if (lf < from)
            lf = Find(from, to, '\n');
    }
}

// Where the snippets go. The tags hold no line end, so they are the same whether looked for before
// or after the line ends are made CR LF; one copy then does both.
class PageRewrite
{
public:
    PageRewrite(const char *begin, const char *end) : begin_(begin), end_(end)
    {
        insertions_[0] = {FindEndTag(begin, end, "head"), HeadSnippet() + "</head>"};
        insertions_[1] = {FindEndTag(begin, end, "body"), SlideshowSnippet() + "</body>"};
        if (insertions_[1].at < insertions_[0].at)
            std::swap(insertions_[0], insertions_[1]);
    }

    qsizetype Size() const
    {
        qsizetype size = (end_ - begin_) + CountLoneLineEnds(begin_, end_);
        for (const Insertion &insertion : insertions_) {
            if (insertion.at != end_)
                size += insertion.text.size() - kTagLength;
        }
        return size;
    }

    // Hands the new text to put(data, size), piece by piece, in order.
    template <typename Put> void PutAll(Put &&put) const
    {
        const char *from = begin_;
        for (const Insertion &insertion : insertions_) {
            if (insertion.at == end_)
                continue;
            PutWithCrLf(from, insertion.at, put);
            put(insertion.text.constData(), insertion.text.size());
            from = insertion.at + kTagLength;
        }
        PutWithCrLf(from, end_, put);
    }

private:
    struct Insertion {
        const char *at = nullptr; // end when the tag is missing
        QByteArray text;          // the snippet followed by the tag in lower case
    };
    const char *begin_;
    const char *end_;
    std::array<Insertion, 2> insertions_;
};

// Gathers small pieces into writes of a modest size: on Linux one write of a 100 MB page takes ten
// times as long as 256 KB writes, and a write per line would cost more still.
class PieceWriter
{
public:
    PieceWriter(QIODevice &device, qsizetype expectedSize)
        : device_(device), capacity_(std::clamp<qsizetype>(expectedSize, 1, kMaxPiece)),
          buffer_(std::make_unique_for_overwrite<char[]>(capacity_))
    {
    }

    void operator()(const char *data, qsizetype size)
    {
        if (used_ + size > capacity_) {
            Flush();
            for (; size > capacity_; data += capacity_, size -= capacity_)
                Write(data, capacity_);
        }
        std::memcpy(buffer_.get() + used_, data, size);
        used_ += size;
    }

    bool Finish()
    {
        Flush();
        return ok_;
    }

private:
    static constexpr qsizetype kMaxPiece = 256 * 1024;

    void Flush()
    {
        Write(buffer_.get(), used_);
        used_ = 0;
    }

    void Write(const char *data, qsizetype size)
    {
        if (ok_ && size > 0)
            ok_ = device_.write(data, size) == size;
    }

    QIODevice &device_;
    const qsizetype capacity_;
    const std::unique_ptr<char[]> buffer_;
    qsizetype used_ = 0;
    bool ok_ = true; // the first failed write ends the writing; the save is then not committed
};

// Saves what fill() puts into a PieceWriter through a temporary file beside path (beside the
// target when path is a link), which replaces path only when complete.
// The owner and permissions a saved file keeps: the page's own.
struct FileAttributes {
    QFileDevice::Permissions permissions;
    uint ownerId;
    uint groupId;
};

template <typename Fill>
bool SaveWhole(const QString &path, const FileAttributes &attributes, qsizetype expectedSize,
               Fill &&fill, QString *reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    // Best effort: some file systems keep no permissions, and that must not stop the write.
    file.setPermissions(attributes.permissions);
    // The save makes a new file, owned by whoever runs this. Hand it to the page's owner, so a
    // user's page rewritten by an administrator stays the user's. Allowed only where the system
    // allows it; where it does not, the file simply stays ours.
    if (::fchown(file.handle(), attributes.ownerId, attributes.groupId) != 0)
        ::fchown(file.handle(), uid_t(-1), attributes.groupId);
    PieceWriter writer(file, expectedSize);
    fill(writer);
    if (!writer.Finish() || !file.commit()) {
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
    const PageRewrite rewrite(page.constData(), page.constData() + page.size());
    QByteArray result(rewrite.Size(), Qt::Uninitialized);
    char *out = result.data();
    rewrite.PutAll([&out](const char *data, qsizetype size) {
        std::memcpy(out, data, size);
        out += size;
    });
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
    const FileAttributes attributes{
        page.permissions() &
            ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
        pageInfo.ownerId(), pageInfo.groupId()};
    page.close();

    PageResult result;
    const QString backupPath = QDir(folder).filePath(*backupName);
    const auto putBytes = [&bytes](PieceWriter &put) { put(bytes.constData(), bytes.size()); };
    if (!SaveWhole(backupPath, attributes, bytes.size(), putBytes, &result.reason)) {
        result.failure = PageFailure::NoBackup;
        return result;
    }
    result.backupPath = backupPath;

    // RewritePageText(bytes), put straight into the file without a second page in memory. The page
    // keeps its exact permissions (the save would add the owner's write bit to a read-only page),
    // and a link stays a link: the save goes to its target.
    const PageRewrite rewrite(bytes.constData(), bytes.constData() + bytes.size());
    const auto putNewText = [&rewrite](PieceWriter &put) { rewrite.PutAll(put); };
    if (!SaveWhole(pagePath, attributes, bytes.size(), putNewText, &result.reason))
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
