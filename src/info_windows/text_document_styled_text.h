#pragma once

#include "core/styled_text.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>

class QTextDocument;
class QTextEdit;

namespace lumivu
{

// The style of one character as the markup sets it.
struct CharacterStyle {
    bool bold = false;
    bool italic = false;
    int pointSize = 0;

    bool operator==(const CharacterStyle &) const = default;
};

// A StyledText over a QTextDocument. Every paragraph separator counts as one character. The
// document's default font is the field's own style: characters given no size show at its
// point size. Sizes of 0 and below cannot be rendered, so they are kept as a logical size
// beside the format and such characters show at the default size.
//
// Holds a reference to the document; the selection is its own, not a cursor of a view.
class TextDocumentStyledText : public StyledText
{
public:
    explicit TextDocumentStyledText(QTextDocument &document);

    // Replaces the whole text ("\r" or "\n" breaks lines) with plain text in the document's
    // default style and selects nothing.
    void setText(const QString &text);

    int length() const;
    int selectionStart() const;
    int selectionLength() const;
    // The style of the character at position, 0 <= position < length().
    CharacterStyle characterStyle(int position) const;

    QString text() const override;
    void setSelection(int start, int length) override;
    void replaceSelection(const QString &text) override;
    void setSelectionBold(bool on) override;
    void setSelectionItalic(bool on) override;
    void setSelectionPointSize(int size) override;
    int selectionPointSize() const override;
    void applyStyles(const QList<StyleRange> &ranges) override;
    // Undo is switched off for the while and comes back as it was, with an empty history.
    void beginChanges() override;
    void endChanges() override;
    // A document alone has no view to scroll.
    void scrollToTop() override {}

private:
    int styleSourcePosition() const;
    QTextCharFormat formatAt(int position) const;
    int logicalPointSize(const QTextCharFormat &format) const;
    void forEachRun(int start, int end,
                    const std::function<void(int, int, const QTextCharFormat &)> &visit) const;

    QTextDocument &m_document;
    int m_start = 0;
    int m_length = 0;
    // Open while changes are gathered into one step.
    QTextCursor m_changes;
    bool m_undoWasEnabled = false;
};

// The same over a QTextEdit's document, for a field on screen: its selection is also the
// widget's visible selection, and scrolling to the top moves the widget's viewport.
// Meant to be made for one use; it does not follow a document the widget is given later.
class TextEditStyledText : public StyledText
{
public:
    explicit TextEditStyledText(QTextEdit &edit);

    void setText(const QString &text);

    QString text() const override;
    void setSelection(int start, int length) override;
    void replaceSelection(const QString &text) override;
    void setSelectionBold(bool on) override;
    void setSelectionItalic(bool on) override;
    void setSelectionPointSize(int size) override;
    int selectionPointSize() const override;
    void applyStyles(const QList<StyleRange> &ranges) override;
    // While changes are gathered the widget's own selection waits for their end.
    void beginChanges() override;
    void endChanges() override;
    void scrollToTop() override;

private:
    void showSelection();

    QTextEdit &m_edit;
    TextDocumentStyledText m_document;
    bool m_gathering = false;
};

} // namespace lumivu
