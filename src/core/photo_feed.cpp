#include "core/photo_feed.h"

#include "core/files/file_writer.h"
#include "core/files/folder_lock.h"
#include "core/files/work_folders.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QtNumeric>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

namespace lumivu
{
namespace
{

// The fixed text of the feed. Lines end with CR LF, all but the last line of the file.
constexpr std::string_view kHeaderStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
    "<rss xmlns:media=\"";
constexpr std::string_view kNamespace = kMediaRssNamespace;
constexpr std::string_view kHeaderEnd = "\" version=\"2.0\">\r\n"
                                        "    <channel>\r\n";
constexpr std::string_view kFooter = "    </channel>\r\n"
                                     "</rss>";

// The fixed text of one item, around its expansions in line order: link, thumbnail, picture.
constexpr std::string_view kItemStart = "        <item>\r\n"
                                        "            <link>";
constexpr std::string_view kAfterLink = "</link>\r\n"
                                        "            <media:thumbnail url=\"";
constexpr std::string_view kAfterThumbnail = "\"/>\r\n"
                                             "            <media:content url=\"";
constexpr std::string_view kItemEnd = "\"/>\r\n"
                                      "        </item>\r\n";

constexpr qint64 kFrameBytes =
    qint64(kHeaderStart.size() + kNamespace.size() + kHeaderEnd.size() + kFooter.size());

// Sizes only grow; a sum beyond qint64 is reported as its maximum, which is refused anyway.
constexpr qint64 kSaturated = std::numeric_limits<qint64>::max();

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return qAddOverflow(a, b, &sum) ? kSaturated : sum;
}

qint64 SaturatingMul(qint64 a, qint64 b)
{
    qint64 product = 0;
    return qMulOverflow(a, b, &product) ? kSaturated : product;
}

bool IsPlaceholderLetter(QChar c)
{
    return c == u'N' || c == u'n';
}

// A pattern split once at its placeholders, so that an expansion is a join of the pieces.
struct ParsedPattern {
    // The text around the placeholders: one piece more than there are placeholders. Empty when
    // the pattern has no placeholder, since such a pattern expands to nothing.
    QStringList pieces;
    // Letters of the first placeholder; 0 when there is none.
    qsizetype width = 0;

    qsizetype slotCount() const { return pieces.isEmpty() ? 0 : pieces.size() - 1; }
};

ParsedPattern ParsePattern(const QString &pattern)
{
    ParsedPattern parsed;
    const qsizetype size = pattern.size();
    qsizetype pieceStart = 0;
    qsizetype i = 0;
    while (i < size) {
        if (pattern[i] != u'<') {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && IsPlaceholderLetter(pattern[end]))
            ++end;
        const qsizetype letters = end - i - 1;
        if (letters == 0 || end == size || pattern[end] != u'>') {
            // Nothing from here up to end can start a placeholder: they are letters N.
            i = end;
            continue;
        }
        parsed.pieces.append(pattern.sliced(pieceStart, i - pieceStart));
        if (parsed.width == 0)
            parsed.width = letters;
        i = end + 1;
        pieceStart = i;
    }
    if (parsed.width == 0)
        return {};
    parsed.pieces.append(pattern.sliced(pieceStart));
    return parsed;
}

// The addresses go into element text and attribute values: these four must be entities there.
QString EscapeXml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        // A reader turns these into spaces in an attribute, and a CR into a LF anywhere.
        case u'\t':
            escaped += u"&#9;";
            break;
        case u'\n':
            escaped += u"&#10;";
            break;
        case u'\r':
            escaped += u"&#13;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Digits written for the numbers 1 to count through a placeholder of the given width, all
// together: max(width, digits of n) for each n, summed by digit count.
qint64 PaddedDigitsTotal(qsizetype width, qint32 count)
{
    qint64 total = 0;
    qint64 first = 1;
    for (qint64 digits = 1; first <= count; ++digits, first *= 10) {
        const qint64 last = std::min<qint64>(first * 10 - 1, count);
        const qint64 numbers = last - first + 1;
        total = SaturatingAdd(total, SaturatingMul(numbers, std::max<qint64>(width, digits)));
    }
    return total;
}

// The item number as decimal digits, counted up in place: cheaper than formatting every number
// anew. Zeros fill the buffer in front of the digits, so a padded copy is a single memcpy.
class DecimalCounter
{
public:
    explicit DecimalCounter(quint32 value)
    {
        m_buffer.fill('0');
        do {
            m_buffer[--m_begin] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }

    qsizetype digitCount() const { return kCapacity - m_begin; }

    void increment()
    {
        qsizetype i = kCapacity - 1;
        while (m_buffer[i] == '9') {
            m_buffer[i] = '0';
            --i;
        }
        ++m_buffer[i];
        m_begin = std::min(m_begin, i);
    }

    char *writePadded(char *out, qsizetype width) const
    {
        const qsizetype digits = digitCount();
        const qsizetype length = std::max(width, digits);
        if (length <= kCapacity) {
            std::memcpy(out, m_buffer.data() + kCapacity - length, size_t(length));
            return out + length;
        }
        std::memset(out, '0', size_t(length - digits));
        std::memcpy(out + length - digits, m_buffer.data() + m_begin, size_t(digits));
        return out + length;
    }

private:
    // More than the digits of any quint32, so that the carry always finds room.
    static constexpr qsizetype kCapacity = 32;
    std::array<char, kCapacity> m_buffer;
    qsizetype m_begin = kCapacity;
};

// One item of the feed, prepared once: the fixed text and the escaped pieces of the three
// patterns merged into runs of literal bytes, with the number slots between them.
class ItemTemplate
{
public:
    explicit ItemTemplate(const PhotoFeedPatterns &patterns)
    {
        appendLiteral(kItemStart);
        appendExpansion(0, patterns.link);
        appendLiteral(kAfterLink);
        appendExpansion(1, patterns.thumbnail);
        appendLiteral(kAfterThumbnail);
        appendExpansion(2, patterns.picture);
        appendLiteral(kItemEnd);
    }

    // Bytes of the items numbered 1 to count.
    qint64 totalSize(qint32 count) const
    {
        if (count < 1)
            return 0;
        qint64 total = SaturatingMul(count, m_literals.size());
        for (const Expansion &expansion : m_expansions) {
            total = SaturatingAdd(total, SaturatingMul(expansion.placeholders,
                                                       PaddedDigitsTotal(expansion.width, count)));
        }
        return total;
    }

    // Zeros the three expansions of one item put in front of a number of that many digits.
    qint64 zerosAdded(qsizetype digits) const
    {
        qint64 zeros = 0;
        for (const Expansion &expansion : m_expansions) {
            if (expansion.placeholders > 0 && expansion.width > digits)
                zeros += expansion.width - digits;
        }
        return zeros;
    }

    char *write(char *out, const DecimalCounter &number) const
    {
        const char *literals = m_literals.constData();
        for (const Step &step : m_steps) {
            std::memcpy(out, literals + step.literalOffset, size_t(step.literalSize));
            out += step.literalSize;
            if (step.slotWidth > 0)
                out = number.writePadded(out, step.slotWidth);
        }
        return out;
    }

private:
    // A run of literal bytes, then a number slot when slotWidth is above 0.
    struct Step {
        qsizetype literalOffset = 0;
        qsizetype literalSize = 0;
        qsizetype slotWidth = 0;
    };

    struct Expansion {
        qsizetype width = 0;
        qsizetype placeholders = 0;
    };

    void appendLiteral(std::string_view bytes)
    {
        if (m_steps.isEmpty() || m_steps.last().slotWidth > 0)
            m_steps.append(Step{m_literals.size(), 0, 0});
        m_literals.append(bytes.data(), qsizetype(bytes.size()));
        m_steps.last().literalSize += qsizetype(bytes.size());
    }

    void appendSlot(qsizetype width)
    {
        if (m_steps.isEmpty() || m_steps.last().slotWidth > 0)
            m_steps.append(Step{m_literals.size(), 0, 0});
        m_steps.last().slotWidth = width;
    }

    void appendExpansion(int index, const QString &pattern)
    {
        const ParsedPattern parsed = ParsePattern(pattern);
        m_expansions[index] = Expansion{parsed.width, parsed.slotCount()};
        for (qsizetype i = 0; i < parsed.pieces.size(); ++i) {
            if (i > 0)
                appendSlot(parsed.width);
            const QByteArray bytes = EscapeXml(parsed.pieces[i]).toUtf8();
            appendLiteral(std::string_view(bytes.constData(), size_t(bytes.size())));
        }
    }

    QByteArray m_literals;
    QList<Step> m_steps;
    std::array<Expansion, 3> m_expansions;
};

char *Put(char *out, std::string_view bytes)
{
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// The characters XML 1.0 allows: tab, LF, CR, U+0020 to U+D7FF, U+E000 to U+FFFD and beyond
// U+FFFF. A surrogate not in a pair is none of them.
std::optional<char32_t> FindInvalidXmlCharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed)
            return char32_t(c);
    }
    return std::nullopt;
}

// How a failed look at the feed's file is reported: a link that is not followed; a place where no
// file can be (a folder, a pipe, a path through a file or too long); or a file that may be there
// but cannot be looked at or read.
Outcome FailedToLook(const FileResult &looked)
{
    const int error = looked.error();
    if (error == outcome_error::kUntrustedLink)
        return {.kind = OutcomeKind::UntrustedLink, .error = error};
    const bool noPlace = error == outcome_error::kNotRegularFile || error == EISDIR ||
                         error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
    return {.kind = noPlace ? OutcomeKind::CannotWrite : OutcomeKind::CannotRead, .error = error};
}

} // namespace

std::optional<qint32> ParsePhotoCount(const QString &text)
{
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(u'+'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    if (value < 1)
        return std::nullopt;
    return qint32(value);
}

std::optional<InvalidFeedCharacter> FindInvalidFeedCharacter(const PhotoFeedPatterns &patterns)
{
    const std::pair<PatternField, const QString *> fields[] = {
        {PatternField::Link, &patterns.link},
        {PatternField::Picture, &patterns.picture},
        {PatternField::Thumbnail, &patterns.thumbnail},
    };
    for (const auto &[field, text] : fields) {
        if (const std::optional<char32_t> c = FindInvalidXmlCharacter(*text))
            return InvalidFeedCharacter{field, *c};
    }
    return std::nullopt;
}

QString ReplacePlaceHolders(const QString &pattern, qint32 number)
{
    const ParsedPattern parsed = ParsePattern(pattern);
    if (parsed.width == 0)
        return QString();
    const qint64 value = number;
    QString digits = QString::number(value < 0 ? -value : value);
    if (digits.size() < parsed.width)
        digits.prepend(QString(parsed.width - digits.size(), u'0'));
    if (value < 0)
        digits.prepend(u'-');
    return parsed.pieces.join(digits);
}

qint64 PhotoFeedSize(qint32 count, const PhotoFeedPatterns &patterns)
{
    return SaturatingAdd(kFrameBytes, ItemTemplate(patterns).totalSize(count));
}

std::optional<QByteArray> BuildPhotoFeed(qint32 count, const PhotoFeedPatterns &patterns,
                                         const std::function<void()> &pendingPass)
{
    const ItemTemplate item(patterns);
    const qint64 size = SaturatingAdd(kFrameBytes, item.totalSize(count));
    if (size > kMaxPhotoFeedBytes)
        return std::nullopt;

    // Sized exactly once; every byte is written below.
    QByteArray feed(size, Qt::Uninitialized);
    char *out = feed.data();
    out = Put(out, kHeaderStart);
    out = Put(out, kNamespace);
    out = Put(out, kHeaderEnd);
    DecimalCounter number(1);
    for (qint32 i = 0; i < count; ++i) {
        if (pendingPass) {
            for (qint64 zeros = item.zerosAdded(number.digitCount()); zeros > 0; --zeros)
                pendingPass();
        }
        out = item.write(out, number);
        if (pendingPass)
            pendingPass();
        number.increment();
    }
    out = Put(out, kFooter);
    Q_ASSERT(out == feed.constData() + feed.size());
    return feed;
}

Outcome SavePhotoFeed(const QString &path, const QByteArray &feed, const PendingPass &pendingPass)
{
    // The first look is the state the save starts from: a feed that appears or changes after it,
    // while waiting for the folder or at any time until the new one takes its place, is left as
    // it is.
    FoundFile found;
    if (FileResult looked = FindFile(path, &found, pendingPass); !looked.ok())
        return FailedToLook(looked);
    // One writer per folder: another copy of this application saving or enabling there waits, and
    // this one waits for it, for a while.
    const QStringList folders{QFileInfo(path).absolutePath(),
                              QFileInfo(found.target).absolutePath()};
    FolderLocks locks;
    bool putBack = false;
    if (Outcome entered = EnterFolders(locks, folders, found.target, pendingPass, &putBack);
        !entered.ok())
        return entered;
    // Put back from what a killed save left: that repair is no other program's change.
    if (putBack) {
        if (FileResult looked = FindFile(path, &found, pendingPass); !looked.ok())
            return FailedToLook(looked);
    }
    // A feed this user may not write is left as it is, rather than replaced by a new file.
    if (found.exists) {
        if (FileResult may = MayWrite(found.target); !may.ok())
            return {.kind = OutcomeKind::CannotWrite, .error = may.error()};
    }
    return OutcomeOf(ReplaceFile(found, FileContent::of(feed), pendingPass));
}

} // namespace lumivu
