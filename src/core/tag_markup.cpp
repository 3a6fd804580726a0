#include "core/tag_markup.h"

#include "core/styled_text.h"

#include "core/string_functions.h"

#include <QList>

#include <algorithm>
#include <array>
#include <optional>

// Each tag styles the text from its place to the end, and each later tag overrides the earlier
// ones for its attribute, so the tags are found in one walk over the text, removed in one go,
// and the styles they leave are set stretch by stretch between them. The outcome is the one of
// taking the first tag out of the field's current text, styling the rest of it, and starting
// again, without its cost of one read of the whole text per tag.

namespace lumivu
{

namespace
{

enum class TagKind { Bold, BoldOff, Italic, ItalicOff, Font, FontOff, Other };

// A tag as found in the text.
struct Tag {
    // Where it stands once the tags before it are gone: where its style begins.
    int position = 0;
    int length = 0;
    TagKind kind = TagKind::Other;
    // The size a font tag sets.
    int fontSize = 0;
    // Where the tag ends in the text as read.
    int end = 0;
    // For a font tag with text after it: the size of the character right after it, as the
    // field's text still holds every later tag. A font tag saves that size while no earlier tag
    // has set one.
    std::optional<int> sizeAfter;
};

// An entity as found in the text the tags left, and the bracket it stands for.
struct Entity {
    int position = 0;
    int length = 0;
    QChar bracket;
};

// The name of a tag or entity: its inner text up to the first space. No name that means
// anything is longer than five characters, so no more than that is looked at: an "&" in running
// text may stand far from the next ";".
QStringView LeadingName(QStringView inner)
{
    constexpr qsizetype kLongestName = 5;
    const QStringView head = inner.first(std::min(inner.size(), kLongestName + 1));
    const qsizetype space = head.indexOf(u' ');
    return space < 0 ? head : head.first(space);
}

bool IsName(QStringView name, const char *expected)
{
    return name.compare(QLatin1StringView(expected), Qt::CaseInsensitive) == 0;
}

TagKind TagKindOf(QStringView name)
{
    static constexpr std::array<std::pair<const char *, TagKind>, 6> kNames{{
        {"b", TagKind::Bold},
        {"/b", TagKind::BoldOff},
        {"i", TagKind::Italic},
        {"/i", TagKind::ItalicOff},
        {"font", TagKind::Font},
        {"/font", TagKind::FontOff},
    }};
    for (const auto &[expected, kind] : kNames) {
        if (IsName(name, expected))
            return kind;
    }
    return TagKind::Other;
}

// The size a font tag sets: the first quoted value in it, whatever attribute holds it.
int FontTagSize(QStringView tagText)
{
    using namespace lumivu;
    return CvtReal64ToSInt32(Val(NthField(tagText.toString(), QStringLiteral("\""), 2)));
}

// Every tag, first to last. A "<" with no ">" after it ends the tags: no later one can have
// its ">" either, and what is left stays text.
QList<Tag> FindTags(const QString &text)
{
    QList<Tag> tags;
    qsizetype removed = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break;
        const QStringView tagText = QStringView(text).sliced(open + 1, close - open - 1);
        const TagKind kind = TagKindOf(LeadingName(tagText));
        const qsizetype length = close - open + 1;
        tags.append({int(open - removed),
                     int(length),
                     kind,
                     kind == TagKind::Font ? FontTagSize(tagText) : 0,
                     int(close + 1),
                     {}});
        removed += length;
        from = close + 1;
    }
    return tags;
}

// The styles the tags leave, one range for each stretch between two tags. Reads the sizes a
// font tag saves from the field, whose text has lost its tags but none of its own styles yet.
QList<StyleRange> TagStyles(StyledText &field, const QList<Tag> &tags, int textLength)
{
    QList<StyleRange> ranges;
    // The styles in force, empty while no tag has set them and the field's own hold.
    StyleRange style;
    // The size in force where the last font tag stood, which its closing tag puts back.
    int savedSize = 0;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const Tag &tag = tags.at(i);
        switch (tag.kind) {
        case TagKind::Bold:
        case TagKind::BoldOff:
            style.bold = tag.kind == TagKind::Bold;
            break;
        case TagKind::Italic:
        case TagKind::ItalicOff:
            style.italic = tag.kind == TagKind::Italic;
            break;
        case TagKind::Font:
            if (style.pointSize) {
                savedSize = *style.pointSize;
            } else if (tag.sizeAfter) {
                savedSize = *tag.sizeAfter;
            } else {
                field.setSelection(tag.position, textLength - tag.position);
                savedSize = field.selectionPointSize();
            }
            style.pointSize = tag.fontSize;
            break;
        case TagKind::FontOff:
            style.pointSize = savedSize;
            break;
        case TagKind::Other:
            break;
        }
        const int end = i + 1 < tags.size() ? tags.at(i + 1).position : textLength;
        if (end > tag.position && (style.bold || style.italic || style.pointSize)) {
            style.start = tag.position;
            style.length = end - tag.position;
            ranges.append(style);
        }
    }
    return ranges;
}

void ApplyTags(StyledText &field)
{
    const QString text = field.text();
    QList<Tag> tags = FindTags(text);
    if (tags.isEmpty())
        return;
    int textLength = int(text.size());
    for (Tag &tag : tags) {
        if (tag.kind == TagKind::Font && tag.end < textLength) {
            field.setSelection(tag.end, textLength - tag.end);
            tag.sizeAfter = field.selectionPointSize();
        }
    }
    for (const Tag &tag : tags) {
        field.setSelection(tag.position, tag.length);
        field.replaceSelection(QString());
        textLength -= tag.length;
    }
    field.applyStyles(TagStyles(field, tags, textLength));
}

// "&lt;" and "&gt;", first to last. An entity runs from "&" to the first ";" after it; an "&"
// that begins no known entity is left as text and the search goes on after it. Without a ";"
// no later "&" can begin an entity either.
QList<Entity> FindEntities(const QString &text)
{
    QList<Entity> entities;
    qsizetype removed = 0;
    qsizetype from = 0;
    // The first ";" at or after the last "&" looked at, kept while it lies ahead.
    qsizetype semicolon = -1;
    for (;;) {
        const qsizetype ampersand = text.indexOf(QLatin1Char('&'), from);
        if (ampersand < 0)
            break;
        if (semicolon < ampersand)
            semicolon = text.indexOf(QLatin1Char(';'), ampersand);
        if (semicolon < 0)
            break;
        const QStringView name =
            LeadingName(QStringView(text).sliced(ampersand + 1, semicolon - ampersand - 1));
        QChar bracket;
        if (IsName(name, "lt")) {
            bracket = QLatin1Char('<');
        } else if (IsName(name, "gt")) {
            bracket = QLatin1Char('>');
        } else {
            from = ampersand + 1;
            continue;
        }
        const qsizetype length = semicolon - ampersand + 1;
        entities.append({int(ampersand - removed), int(length), bracket});
        removed += length - 1;
        from = semicolon + 1;
    }
    return entities;
}

// Each bracket takes the style of the "&" it replaces.
void ApplyEntities(StyledText &field)
{
    for (const Entity &entity : FindEntities(field.text())) {
        field.setSelection(entity.position, entity.length);
        field.replaceSelection(QString(entity.bracket));
    }
}

// Keeps the field's changes together even when one of them throws.
class ChangeScope
{
public:
    explicit ChangeScope(StyledText &field) : m_field(field) { m_field.beginChanges(); }
    ~ChangeScope() { m_field.endChanges(); }
    ChangeScope(const ChangeScope &) = delete;
    ChangeScope &operator=(const ChangeScope &) = delete;

private:
    StyledText &m_field;
};

} // namespace

void ApplyTagMarkup(StyledText &field, TagMarkupForm form)
{
    {
        const ChangeScope scope(field);
        ApplyTags(field);
        if (form == TagMarkupForm::HelpText)
            ApplyEntities(field);
    }
    field.scrollToTop();
    field.setSelection(-1, 0);
}

} // namespace lumivu
