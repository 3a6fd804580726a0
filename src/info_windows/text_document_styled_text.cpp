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
constexpr int LogicalPointSizeProperty = QTextFormat::UserProperty + 1;

} // namespace

TextDocumentStyledText::TextDocumentStyledText(QTextDocument &document) : m_document(document) {}

void TextDocumentStyledText::setText(const QString &text)
{
    m_document.setPlainText(text);
    // Nothing of an earlier style may survive in the new text.
    QTextCursor cursor(&m_document);
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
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
    QString result;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        if (block != m_document.begin())
            result += QLatin1Char('\r');
        result += block.text();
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
    changeSelectionFormat(
        [on](QTextCharFormat &format) { format.setFontWeight(on ? QFont::Bold : QFont::Normal); });
}

void TextDocumentStyledText::setSelectionItalic(bool on)
{
    changeSelectionFormat([on](QTextCharFormat &format) { format.setFontItalic(on); });
}

void TextDocumentStyledText::setSelectionPointSize(int size)
{
    changeSelectionFormat([size](QTextCharFormat &format) {
        if (size > 0) {
            format.setFontPointSize(size);
            format.clearProperty(LogicalPointSizeProperty);
        } else {
            format.clearProperty(QTextFormat::FontPointSize);
            format.setProperty(LogicalPointSizeProperty, size);
        }
    });
}

int TextDocumentStyledText::selectionPointSize() const
{
    return logicalPointSize(formatAt(styleSourcePosition()));
}

// The format of the character at position and where the stretch of characters sharing it
// ends. A paragraph separator's format is the one the next paragraph reports as its own.
TextDocumentStyledText::Run TextDocumentStyledText::runAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    const int separator = block.position() + block.length() - 1;
    if (position >= separator)
        return {block.next().charFormat(), position + 1};
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int end = fragment.position() + fragment.length();
        if (position >= fragment.position() && position < end)
            return {fragment.charFormat(), end};
    }
    return {block.charFormat(), separator};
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

QTextCharFormat TextDocumentStyledText::formatAt(int position) const
{
    if (position < 0 || position >= length())
        return {};
    return runAt(position).format;
}

int TextDocumentStyledText::logicalPointSize(const QTextCharFormat &format) const
{
    if (format.hasProperty(LogicalPointSizeProperty))
        return format.intProperty(LogicalPointSizeProperty);
    if (format.hasProperty(QTextFormat::FontPointSize))
        return qRound(format.fontPointSize());
    return m_document.defaultFont().pointSize();
}

// Applies change to the format of every selected character, separators included, one run
// of equal formats at a time, so that it touches nothing else of each format.
void TextDocumentStyledText::changeSelectionFormat(
    const std::function<void(QTextCharFormat &)> &change)
{
    const int end = selectionStart() + selectionLength();
    QTextCursor cursor(&m_document);
    for (int position = selectionStart(); position < end;) {
        Run run = runAt(position);
        run.end = std::min(run.end, end);
        change(run.format);
        cursor.setPosition(position);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
        position = run.end;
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

void TextEditStyledText::scrollToTop()
{
    QScrollBar *bar = m_edit.verticalScrollBar();
    bar->setValue(bar->minimum());
}

void TextEditStyledText::showSelection()
{
    QTextCursor cursor(m_edit.document());
    cursor.setPosition(m_document.selectionStart());
    cursor.setPosition(m_document.selectionStart() + m_document.selectionLength(),
                       QTextCursor::KeepAnchor);
    m_edit.setTextCursor(cursor);
}

} // namespace lumivu
