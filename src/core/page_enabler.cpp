#include "core/page_enabler.h"

#include "core/files/backup_naming.h"
#include "core/files/file_io.h"
#include "core/files/file_writer.h"
#include "core/files/folder_lock.h"
#include "core/files/work_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Bit i set where p[i] is c, for the 16 bytes from p.
unsigned MatchMask(const char *p, __m128i c)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c)));
}
#endif

// The first "</head>" and the first "</body>" that start in [from, stop), in any letter case,
// looking up to end for the rest of a tag; `tags` keeps what an earlier stretch found (end for a
// tag not found yet). True when both are found. Sixteen bytes at a time, looking only where "</"
// starts: the loads reach p + 16, so the vector loop runs while end - p > 16.
struct EndTags {
    const char *head;
    const char *body;
};

bool FindEndTags(const char *from, const char *stop, const char *end, EndTags &tags)
{
    const auto check = [&](const char *p) {
        if (tags.head == end && IsEndTagAt(p, end, "head"))
            tags.head = p;
        else if (tags.body == end && IsEndTagAt(p, end, "body"))
            tags.body = p;
        return tags.head != end && tags.body != end;
    };
    const char *p = from;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    for (; stop - p >= 16 && end - p > 16; p += 16) {
        for (unsigned starts = MatchMask(p, lt) & MatchMask(p + 1, slash); starts != 0;
             starts &= starts - 1) {
            if (check(p + std::countr_zero(starts)))
                return true;
        }
    }
#endif
    for (; p < stop; ++p) {
        if (*p == '<' && check(p))
            return true;
    }
    return false;
}

// How many bytes the line ends whose first byte lies in [from, stop) add when they become CR LF,
// looking up to end for the LF of a pair: lone CRs and lone LFs grow by one byte, a CR LF pair
// stays as it is. So the growth is the CRs and LFs less two for every pair.
qsizetype LineEndGrowth(const char *from, const char *stop, const char *end)
{
    qsizetype ends = 0;
    qsizetype pairs = 0;
    const char *p = from;
#if defined(__SSE2__)
    // Counted in bytes lane by lane (a match is -1, so subtracting it counts one), and the lanes
    // summed before any of them can overflow, after 255 blocks at most: no bit counting per block.
    // The loads reach p + 16, so the loop runs while end - p > 16.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&zero](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        return qsizetype(_mm_cvtsi128_si32(halves)) +
               qsizetype(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
    };
    const auto blockFits = [&] { return stop - p >= 16 && end - p > 16; };
    while (blockFits()) {
        __m128i endLanes = zero;
        __m128i pairLanes = zero;
        for (int block = 0; block < 255 && blockFits(); ++block, p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
            const __m128i crs = _mm_cmpeq_epi8(bytes, cr);
            endLanes = _mm_sub_epi8(endLanes, _mm_or_si128(crs, _mm_cmpeq_epi8(bytes, lf)));
            pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(crs, _mm_cmpeq_epi8(next, lf)));
        }
        ends += sum(endLanes);
        pairs += sum(pairLanes);
    }
#endif
    for (; p < stop; ++p) {
        if (*p == '\r' || *p == '\n')
            ++ends;
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++pairs;
    }
    return ends - 2 * pairs;
}

// Copies [from, to) to out with every line end made CR LF; returns where the copy ends, or nullptr
// when the output would pass outEnd (a size computed wrong: nothing is written beyond it). The
// caller never ends a stretch between the CR and the LF of a pair.
char *CopyWithCrLf(const char *from, const char *to, char *out, const char *outEnd)
{
    const char *p = from;
#if defined(__SSE2__)
    // Each round stores sixteen bytes at out, then at most two more at out + 15 and out + 16 for a
    // line end: eighteen bytes of room keep every store inside the output.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (to - p >= 16 && outEnd - out >= 18) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned ends = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        // All sixteen go out; only those before the first line end count.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
        if (ends == 0) {
            p += 16;
            out += 16;
            continue;
        }
        const int before = std::countr_zero(ends);
        p += before;
        out += before;
        p += (*p == '\r' && p + 1 < to && p[1] == '\n') ? 2 : 1;
        out[0] = '\r';
        out[1] = '\n';
        out += 2;
    }
#endif
    // Byte by byte, each store checked.
    while (p < to) {
        if (*p == '\r' || *p == '\n') {
            if (outEnd - out < 2)
                return nullptr;
            p += (*p == '\r' && p + 1 < to && p[1] == '\n') ? 2 : 1;
            out[0] = '\r';
            out[1] = '\n';
            out += 2;
        } else {
            if (out == outEnd)
                return nullptr;
            *out++ = *p++;
        }
    }
    return out;
}

qsizetype g_computedSizeSkew = 0;

// The long scans of a page run in stretches of this size, with a pending-event pass after each.
constexpr qsizetype kScanStretch = qsizetype(16) << 20;
// The new text is handed on in pieces of about this size.
constexpr qsizetype kOutputPiece = qsizetype(1) << 20;

// The new text of a page: where the snippets go, how large it is, and its bytes. The tags hold no
// line end, so they are the same whether looked for before or after the line ends are made CR LF.
class PageRewrite
{
public:
    PageRewrite(const char *begin, const char *end, const PendingPass &pendingPass = {})
        : m_begin(begin), m_end(end)
    {
        EndTags tags{end, end};
        m_size = end - begin;
        for (const char *from = begin; from < end;
             from += std::min<qsizetype>(kScanStretch, end - from)) {
            const char *stop = from + std::min<qsizetype>(kScanStretch, end - from);
            m_size += LineEndGrowth(from, stop, end);
            if (tags.head == end || tags.body == end)
                FindEndTags(from, stop, end, tags);
            if (pendingPass)
                pendingPass();
        }
        m_insertions[0] = {tags.head, HeadSnippet() + "</head>"};
        m_insertions[1] = {tags.body, SlideshowSnippet() + "</body>"};
        if (m_insertions[1].at < m_insertions[0].at)
            std::swap(m_insertions[0], m_insertions[1]);
        for (const Insertion &insertion : m_insertions) {
            if (insertion.at != m_end)
                m_size += insertion.text.size() - kTagLength;
        }
        m_size += g_computedSizeSkew;
    }

    bool placed(const char (&tag)[8]) const
    {
        for (const Insertion &insertion : m_insertions) {
            if (insertion.at != m_end && insertion.text.endsWith(tag))
                return true;
        }
        return false;
    }

    qsizetype size() const { return m_size; }

    // The whole new text; empty when it did not come out at its computed size.
    std::optional<QByteArray> text() const
    {
        if (m_size < 0)
            return std::nullopt;
        QByteArray result(m_size, Qt::Uninitialized);
        char *out = result.data();
        AdviseLargePages(out, m_size);
        const char *outEnd = out + m_size;
        const char *from = m_begin;
        for (const Insertion &insertion : m_insertions) {
            if (insertion.at == m_end)
                continue;
            out = CopyWithCrLf(from, insertion.at, out, outEnd);
            if (out == nullptr || outEnd - out < insertion.text.size())
                return std::nullopt;
            std::memcpy(out, insertion.text.constData(), size_t(insertion.text.size()));
            out += insertion.text.size();
            from = insertion.at + kTagLength;
        }
        out = CopyWithCrLf(from, m_end, out, outEnd);
        if (out != outEnd)
            return std::nullopt;
        return result;
    }

    // The new text in pieces: the page need not be held twice in memory. Valid while the page's
    // bytes are.
    FileContent content() const
    {
        return FileContent(m_size, [this](const FileContent::Sink &sink) { return produce(sink); });
    }

private:
    // Fills a buffer of one piece (and room for the longest stretch's doubling) and hands it on
    // whenever the next stretch might not fit.
    FileResult produce(const FileContent::Sink &sink) const
    {
        QByteArray buffer(2 * kOutputPiece + 2, Qt::Uninitialized);
        char *const start = buffer.data();
        const char *const bufferEnd = start + buffer.size();
        char *out = start;
        const auto flush = [&]() -> FileResult {
            const FileResult put = sink(start, out - start);
            out = start;
            return put;
        };
        // A stretch of n bytes comes out as 2n bytes at most.
        const auto copy = [&](const char *from, const char *to) -> FileResult {
            while (from < to) {
                const char *stop = from + std::min<qsizetype>(kOutputPiece, to - from);
                // Never between the CR and the LF of a pair.
                if (stop < to && stop[-1] == '\r' && *stop == '\n')
                    ++stop;
                if (bufferEnd - out < 2 * (stop - from)) {
                    if (FileResult put = flush(); !put.ok())
                        return put;
                }
                out = CopyWithCrLf(from, stop, out, bufferEnd);
                if (out == nullptr)
                    return FileResult(FileResult::kInternalError);
                from = stop;
                if (out - start >= kOutputPiece) {
                    if (FileResult put = flush(); !put.ok())
                        return put;
                }
            }
            return {};
        };
        const char *from = m_begin;
        for (const Insertion &insertion : m_insertions) {
            if (insertion.at == m_end)
                continue;
            if (FileResult copied = copy(from, insertion.at); !copied.ok())
                return copied;
            if (bufferEnd - out < insertion.text.size()) {
                if (FileResult put = flush(); !put.ok())
                    return put;
            }
            std::memcpy(out, insertion.text.constData(), size_t(insertion.text.size()));
            out += insertion.text.size();
            from = insertion.at + kTagLength;
        }
        if (FileResult copied = copy(from, m_end); !copied.ok())
            return copied;
        return out == start ? FileResult{} : flush();
    }

    struct Insertion {
        const char *at = nullptr; // end when the tag is missing
        QByteArray text;          // the snippet followed by the tag in lower case
    };
    const char *m_begin;
    const char *m_end;
    qsizetype m_size = 0;
    std::array<Insertion, 2> m_insertions;
};

PageResult Failed(OutcomeKind kind, int error = 0)
{
    PageResult result;
    result.outcome.kind = kind;
    result.outcome.error = error;
    return result;
}

// How a failed look at the page is reported: a name that leads nowhere is a missing file.
PageResult FailedToFind(const FileResult &status)
{
    if (status.error() == FileResult::kNotRegularFile)
        return Failed(OutcomeKind::NotRegularFile);
    if (status.error() == outcome_error::kUntrustedLink)
        return Failed(OutcomeKind::UntrustedLink, status.error());
    const bool missing = status.error() == ENOENT || status.error() == ENOTDIR;
    return Failed(missing ? OutcomeKind::Missing : OutcomeKind::CannotRead, status.error());
}

// Where a page lies: the folder of its name, where the backup goes, the file its chain of links
// ends at, and the folders both lie in, which are held while it is enabled.
struct PagePlace {
    QString folder;
    QString target;
    QStringList folders;
};

PagePlace PlaceOf(const QString &pagePath)
{
    PagePlace place;
    place.folder = QFileInfo(pagePath).absolutePath();
    place.target = pagePath;
    // A chain of links that ends nowhere still names the folder its end would be in.
    FileIdentity targetFile;
    FindTarget(pagePath, &place.target, &targetFile);
    place.folders = {place.folder, QFileInfo(place.target).absolutePath()};
    return place;
}

// One writer per folder, for the whole of the page: another copy of this application waits until
// the page is done, and this one waits for another's page, for a while. Both folders are held,
// and what a killed run left in them is put right before the page is looked at: a page that a
// kill left moved aside is back under its name first. Why the page is left alone, if it is.
std::optional<PageResult> EnterPageFolders(FolderLocks &locks, const PagePlace &place,
                                           const PendingPass &pendingPass,
                                           RecoveredFolders *recovered)
{
    const Outcome entered =
        EnterFolders(locks, place.folders, place.target, pendingPass, nullptr, recovered);
    if (entered.ok())
        return std::nullopt;
    // A folder that is not there: the page is missing.
    if (entered.kind == OutcomeKind::CannotLockFolder &&
        (entered.error == ENOENT || entered.error == ENOTDIR))
        return Failed(OutcomeKind::Missing, entered.error);
    PageResult result;
    result.outcome = entered;
    return result;
}

// Only a regular file is ever opened: a pipe named like a page would block the walk.
std::optional<PageResult> RefuseAnythingButAFile(const QString &pagePath)
{
    FileIdentity listed;
    if (FileResult status = StatFile(pagePath, &listed); !status.ok())
        return FailedToFind(status);
    if (!listed.isRegular())
        return Failed(OutcomeKind::NotRegularFile);
    return std::nullopt;
}

// The backup lies beside the page as listed, also when the page is a link to a file elsewhere.
// The name is chosen before the page is read: the search lets pending events run, and an edit
// saved meanwhile must be what is read. A name is one that can be made there: the folder is still
// a folder, and the name fits in it. A dangling link takes its name too: writing through it would
// put the backup somewhere else.
std::optional<BackupName> ChooseBackupNameIn(const QString &folder, const BackupNaming &naming,
                                             const PendingPass &pendingPass)
{
    const auto canMake = [&folder](const QString &candidate) {
        return QFileInfo(folder).isDir() && QFile::encodeName(candidate).size() <= NAME_MAX;
    };
    const auto exists = [&folder](const QString &name) {
        const QFileInfo item(QDir(folder).filePath(name));
        return item.exists() || item.isSymLink();
    };
    return ChooseBackupName(naming.pageName(), canMake, exists, pendingPass);
}

// Why no backup name could be had in folder.
PageResult NoBackupIn(const QString &folder)
{
    const QFileInfo folderInfo(folder);
    return Failed(OutcomeKind::NoBackup, !folderInfo.exists()  ? ENOENT
                                         : !folderInfo.isDir() ? ENOTDIR
                                                               : ENAMETOOLONG);
}

// The page read, and its new text made: a page in UTF-16 or UTF-32, or without either end tag, is
// left alone. `result` receives which snippets go in.
std::optional<PageResult> ReadPage(const QString &pagePath, const PendingPass &pendingPass,
                                   FoundFile *found, std::optional<PageRewrite> *rewrite,
                                   PageResult *result)
{
    if (FileResult status = FindFile(pagePath, found, pendingPass); !status.ok())
        return FailedToFind(status);
    if (!found->exists)
        return Failed(OutcomeKind::Missing, ENOENT);
    const QByteArray &bytes = found->bytes;
    switch (DetectWideText(bytes)) {
    case WideText::Utf16:
        return Failed(OutcomeKind::Utf16Text);
    case WideText::Utf32:
        return Failed(OutcomeKind::Utf32Text);
    case WideText::None:
        break;
    }
    rewrite->emplace(bytes.constData(), bytes.constData() + bytes.size(), pendingPass);
    result->headSnippetPlaced = (*rewrite)->placed("</head>");
    result->slideshowSnippetPlaced = (*rewrite)->placed("</body>");
    // Nothing would go in but changed line ends.
    if (!result->headSnippetPlaced && !result->slideshowSnippetPlaced)
        return Failed(OutcomeKind::NoEndTags);
    return std::nullopt;
}

// A folder that takes no backup, or a page this user may not write, is left as it is: the writer
// could otherwise put a new file in a read-only page's place.
std::optional<PageResult> RefuseWhatMayNotBeWritten(const QString &folder, const FoundFile &found)
{
    if (FileResult may = MayWriteIn(folder); !may.ok())
        return Failed(OutcomeKind::NoBackup, may.error());
    if (FileResult may = MayWrite(found.target); !may.ok())
        return Failed(OutcomeKind::CannotWrite, may.error());
    return std::nullopt;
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
    // The size is computed from the same scans that place the bytes; were it ever wrong, the
    // text would be no text at all rather than a wrong one.
    return PageRewrite(page.constData(), page.constData() + page.size())
        .text()
        .value_or(QByteArray());
}

WideText DetectWideText(const QByteArray &page)
{
    const auto startsWith = [&page](const char *bytes, qsizetype size) {
        return page.startsWith(QByteArrayView(bytes, size));
    };
    if (startsWith("\xFF\xFE\0\0", 4) || startsWith("\0\0\xFE\xFF", 4))
        return WideText::Utf32;
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2))
        return WideText::Utf16;
    if (startsWith("\xEF\xBB\xBF", 3))
        return WideText::None;
    // Without a mark: in the first few kilobytes, ASCII characters written in two or four bytes
    // leave zero bytes at one or three of every two or four places, and almost never elsewhere.
    const qsizetype sample = std::min<qsizetype>(page.size(), 4096) & ~qsizetype(3);
    if (sample < 4)
        return WideText::None;
    std::array<qsizetype, 4> zeros{};
    for (qsizetype i = 0; i < sample; ++i) {
        if (page[i] == '\0')
            ++zeros[size_t(i % 4)];
    }
    const qsizetype perPlace = sample / 4;
    const auto mostly = [perPlace](qsizetype count) { return count * 4 >= perPlace * 3; };
    const auto rarely = [perPlace](qsizetype count) { return count * 8 <= perPlace; };
    if ((rarely(zeros[0]) && mostly(zeros[1]) && mostly(zeros[2]) && mostly(zeros[3])) ||
        (mostly(zeros[0]) && mostly(zeros[1]) && mostly(zeros[2]) && rarely(zeros[3])))
        return WideText::Utf32;
    const qsizetype even = zeros[0] + zeros[2];
    const qsizetype odd = zeros[1] + zeros[3];
    if ((rarely(even / 2) && mostly(odd / 2)) || (mostly(even / 2) && rarely(odd / 2)))
        return WideText::Utf16;
    return WideText::None;
}

std::optional<BackupName> ChooseBackupName(const QString &pageName,
                                           const std::function<bool(const QString &)> &canMake,
                                           const std::function<bool(const QString &)> &exists,
                                           const std::function<void()> &pendingPass)
{
    const BackupNaming naming(pageName);
    bool made = true;
    const qint64 k = naming.firstFree(0, [&](const QString &candidate) {
        made = canMake(candidate);
        if (!made)
            return false;
        if (pendingPass)
            pendingPass();
        return exists(candidate);
    });
    if (!made)
        return std::nullopt;
    return BackupName{naming.name(k), k};
}

PageResult EnablePage(const QString &pagePath, const std::function<void()> &pendingPass,
                      RecoveredFolders *recovered)
{
    const PagePlace place = PlaceOf(pagePath);
    FolderLocks locks;
    if (std::optional<PageResult> refused = EnterPageFolders(locks, place, pendingPass, recovered))
        return *refused;
    if (std::optional<PageResult> refused = RefuseAnythingButAFile(pagePath))
        return *refused;
    const BackupNaming naming(QFileInfo(pagePath).fileName());
    const std::optional<BackupName> backupName =
        ChooseBackupNameIn(place.folder, naming, pendingPass);
    if (!backupName)
        return NoBackupIn(place.folder);
    FoundFile found;
    std::optional<PageRewrite> rewrite;
    PageResult result;
    if (std::optional<PageResult> refused =
            ReadPage(pagePath, pendingPass, &found, &rewrite, &result))
        return *refused;
    if (pendingPass)
        pendingPass();
    if (std::optional<PageResult> refused = RefuseWhatMayNotBeWritten(place.folder, found))
        return *refused;
    // The backup holds exactly the bytes read; the page is replaced only if it is still the very
    // file that was read (saved over by someone else while events ran, it is left as it now is).
    // The new text goes to the disk piece by piece as it is made.
    result.outcome = OutcomeOf(BackUpAndReplace(found, rewrite->content(), place.folder, naming,
                                                backupName->number, pendingPass));
    // A torn page that could not be put back may be listed again under another name: the walk's
    // next page in its folder looks there once more, and puts it back first.
    if (result.outcome.kind == OutcomeKind::Damaged && recovered != nullptr)
        recovered->forget(QFileInfo(place.target).absolutePath());
    return result;
}

namespace page_enabler_testing
{
void SetComputedSizeSkew(qsizetype skew)
{
    g_computedSizeSkew = skew;
}
} // namespace page_enabler_testing

} // namespace lumivu
