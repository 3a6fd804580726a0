#include "info_windows/text_document_styled_text.h"

#include <QFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace lumivu
{

namespace
{

// Where a size that QFont cannot take (0 or below) is kept.
constexpr int kLogicalPointSizeProperty = QTextFormat::UserProperty + 1;

// The characters that separate the paragraphs at a frame's edges, beside
// QChar::ParagraphSeparator elsewhere.
constexpr char16_t kBeginningOfFrame = 0xfdd0;
constexpr char16_t kEndOfFrame = 0xfdd1;

void SetBold(QTextCharFormat &format, bool on)
{
    format.setFontWeight(on ? QFont::Bold : QFont::Normal);
}

void SetItalic(QTextCharFormat &format, bool on)
{
    format.setFontItalic(on);
}

void SetPointSize(QTextCharFormat &format, int size)
{
    if (size > 0) {
        format.setFontPointSize(size);
        format.clearProperty(kLogicalPointSizeProperty);
    } else {
        format.clearProperty(QTextFormat::FontPointSize);
        format.setProperty(kLogicalPointSizeProperty, size);
    }
}

void Restyle(QTextCharFormat &format, const StyleRange &range)
{
    if (range.bold)
        SetBold(format, *range.bold);
    if (range.italic)
        SetItalic(format, *range.italic);
    if (range.pointSize)
        SetPointSize(format, *range.pointSize);
}

} // namespace

TextDocumentStyledText::TextDocumentStyledText(QTextDocument &document) : m_document(document) {}

void TextDocumentStyledText::setText(const QString &text)
{
    m_document.setPlainText(text);
    // Nothing of an earlier style may survive in the new text.
    beginChanges();
    QTextCursor cursor(&m_document);
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    endChanges();
    m_start = 0;
    m_length = 0;
}

int TextDocumentStyledText::length() const
{
    // characterCount() includes the separator that ends the last paragraph.
    return m_document.characterCount() - 1;
}

int TextDocumentStyledText::selectionStart() const
{
    return std::clamp(m_start, 0, length());
}

int TextDocumentStyledText::selectionLength() const
{
    return std::clamp(m_length, 0, length() - selectionStart());
}

CharacterStyle TextDocumentStyledText::characterStyle(int position) const
{
    const QTextCharFormat format = formatAt(position);
    const QFont font = format.font().resolve(m_document.defaultFont());
    return {font.bold(), font.italic(), logicalPointSize(format)};
}

QString TextDocumentStyledText::text() const
{
    // The raw text holds every character of the document and, between paragraphs, the
    // character that separates them, which no paragraph's own text can contain.
    QString result = m_document.toRawText();
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == kBeginningOfFrame || u == kEndOfFrame)
            c = QLatin1Char('\r');
    }
    return result;
}

void TextDocumentStyledText::setSelection(int start, int length)
{
    m_start = start;
    m_length = length;
    m_start = selectionStart();
    m_length = selectionLength();
}

void TextDocumentStyledText::replaceSelection(const QString &text)
{
    const QTextCharFormat format = formatAt(styleSourcePosition());
    const int start = selectionStart();
    QTextCursor cursor(&m_document);
    cursor.setPosition(start);
    cursor.setPosition(start + selectionLength(), QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
    m_start = cursor.position();
    m_length = 0;
}

void TextDocumentStyledText::setSelectionBold(bool on)
{
    applyStyles({{.start = selectionStart(), .length = selectionLength(), .bold = on}});
}

void TextDocumentStyledText::setSelectionItalic(bool on)
{
    applyStyles({{.start = selectionStart(), .length = selectionLength(), .italic = on}});
}

void TextDocumentStyledText::setSelectionPointSize(int size)
{
    applyStyles({{.start = selectionStart(), .length = selectionLength(), .pointSize = size}});
}

int TextDocumentStyledText::selectionPointSize() const
{
    return logicalPointSize(formatAt(styleSourcePosition()));
}

void TextDocumentStyledText::applyStyles(const QList<StyleRange> &ranges)
{
    if (ranges.isEmpty())
        return;
    setSelection(ranges.back().start, ranges.back().length);
    // Each range cut to the text as a selection is; empty ones change nothing.
    struct Span {
        int start;
        int end;
        const StyleRange *range;
    };
    std::vector<Span> spans;
    spans.reserve(size_t(ranges.size()));
    const int textLength = length();
    for (const StyleRange &range : ranges) {
        const int start = std::clamp(range.start, 0, textLength);
        const int end = start + std::clamp(range.length, 0, textLength - start);
        if (start < end)
            spans.push_back({start, end, &range});
    }
    if (spans.empty())
        return;

    // Gathered in one walk over the text and written after it, since writing a format splits
    // and joins the very fragments the walk reads.
    struct Change {
        int start;
        int end;
        QTextCharFormat format;
    };
    std::vector<Change> changes;
    size_t next = 0;
    // Neighbouring stretches mostly share one format; it is restyled once for them.
    QTextCharFormat lastFormat;
    const StyleRange *lastRange = nullptr;
    QTextCharFormat lastRestyled;
    forEachRun(spans.front().start, spans.back().end,
               [&](int from, int to, const QTextCharFormat &format) {
                   while (next < spans.size() && spans[next].end <= from)
                       ++next;
                   for (size_t i = next; i < spans.size() && spans[i].start < to; ++i) {
                       const Span &span = spans[i];
                       if (span.range != lastRange || format != lastFormat) {
                           lastFormat = format;
                           lastRange = span.range;
                           lastRestyled = format;
                           Restyle(lastRestyled, *span.range);
                       }
                       const int start = std::max(from, span.start);
                       const int end = std::min(to, span.end);
                       if (!changes.empty() && changes.back().end == start &&
                           changes.back().format == lastRestyled)
                           changes.back().end = end;
                       else
                           changes.push_back({start, end, lastRestyled});
                       if (span.end > to)
                           break;
                   }
               });

    QTextCursor cursor(&m_document);
    for (const Change &change : changes) {
        cursor.setPosition(change.start);
        cursor.setPosition(change.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
}

void TextDocumentStyledText::beginChanges()
{
    m_undoWasEnabled = m_document.isUndoRedoEnabled();
    m_document.setUndoRedoEnabled(false);
    m_changes = QTextCursor(&m_document);
    m_changes.beginEditBlock();
}

void TextDocumentStyledText::endChanges()
{
    m_changes.endEditBlock();
    m_changes = QTextCursor();
    m_document.setUndoRedoEnabled(m_undoWasEnabled);
}

// The character whose style a selection stands for: its first one, or for an empty
// selection the one before it (the first of the text at its very start); -1 in an empty text.
int TextDocumentStyledText::styleSourcePosition() const
{
    if (selectionLength() > 0)
        return selectionStart();
    if (selectionStart() > 0)
        return selectionStart() - 1;
    return length() > 0 ? 0 : -1;
}

// Found from the position itself, never by walking its paragraph. A paragraph separator's
// format is the one the next paragraph reports as its own.
QTextCharFormat TextDocumentStyledText::formatAt(int position) const
{
    if (position < 0 || position >= length())
        return {};
    const QTextBlock block = m_document.findBlock(position);
    if (position == block.position() + block.length() - 1)
        return block.next().charFormat();
    // A cursor inside a paragraph reports the format of the character before it.
    QTextCursor cursor(&m_document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

int TextDocumentStyledText::logicalPointSize(const QTextCharFormat &format) const
{
    if (format.hasProperty(kLogicalPointSizeProperty))
        return format.intProperty(kLogicalPointSizeProperty);
    if (format.hasProperty(QTextFormat::FontPointSize))
        return qRound(format.fontPointSize());
    return m_document.defaultFont().pointSize();
}

// Calls visit for each stretch of [start, end) that shares one format, separators included,
// in order. Only the paragraph where the walk begins is read from its start.
void TextDocumentStyledText::forEachRun(
    int start, int end, const std::function<void(int, int, const QTextCharFormat &)> &visit) const
{
    QTextBlock block = m_document.findBlock(start);
    int blockStart = block.position();
    while (block.isValid() && blockStart < end) {
        // Fragments follow one another, so their positions add up from the paragraph's start.
        int from = blockStart;
        for (auto it = block.begin(); !it.atEnd() && from < end; ++it) {
            const QTextFragment fragment = it.fragment();
            const int to = from + fragment.length();
            if (to > start)
                visit(std::max(from, start), std::min(to, end), fragment.charFormat());
            from = to;
        }
        const int separator = blockStart + block.length() - 1;
        block = block.next();
        if (separator >= start && separator < end)
            visit(separator, separator + 1, block.charFormat());
        blockStart = separator + 1;
    }
}

TextEditStyledText::TextEditStyledText(QTextEdit &edit) : m_edit(edit), m_document(*edit.document())
{
}

void TextEditStyledText::setText(const QString &text)
{
    m_document.setText(text);
}

QString TextEditStyledText::text() const
{
    return m_document.text();
}

void TextEditStyledText::setSelection(int start, int length)
{
    m_document.setSelection(start, length);
    showSelection();
}

void TextEditStyledText::replaceSelection(const QString &text)
{
    m_document.replaceSelection(text);
    showSelection();
}

void TextEditStyledText::setSelectionBold(bool on)
{
    m_document.setSelectionBold(on);
}

void TextEditStyledText::setSelectionItalic(bool on)
{
    m_document.setSelectionItalic(on);
}

void TextEditStyledText::setSelectionPointSize(int size)
{
    m_document.setSelectionPointSize(size);
}

int TextEditStyledText::selectionPointSize() const
{
    return m_document.selectionPointSize();
}

void TextEditStyledText::applyStyles(const QList<StyleRange> &ranges)
{
    m_document.applyStyles(ranges);
    showSelection();
}

void TextEditStyledText::beginChanges()
{
    m_document.beginChanges();
    m_gathering = true;
}

void TextEditStyledText::endChanges()
{
    m_gathering = false;
    m_document.endChanges();
    showSelection();
}

void TextEditStyledText::scrollToTop()
{
    QScrollBar *bar = m_edit.verticalScrollBar();
    bar->setValue(bar->minimum());
}

void TextEditStyledText::showSelection()
{
    if (m_gathering)
        return;
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(m_document.selectionStart());
    cursor.setPosition(m_document.selectionStart() + m_document.selectionLength(),
                       QTextCursor::KeepAnchor);
    m_edit.setTextCursor(cursor);
}

} // namespace lumivu
