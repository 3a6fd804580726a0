/*
 * Implements a text field that starts with a QLineEdit child and switches to a QTextEdit once
 * Multiline is turned on. The switch copies the text across and deletes the line editor. After
 * construction exactly one of m_lineEdit and m_textEdit is non-null, and each setter branches on
 * which one it is. Properties that apply to only one kind of editor do nothing on the other. The
 * static property table attaches a setter lambda to each design-time property. Values such as
 * Password or LimitText, set while the field is single-line, are lost when the line editor is
 * deleted.
 */
#include "framework/edit_field.h"

#include <QLineEdit>
#include <QTextEdit>

namespace framework
{

// The field starts single-line, and any focus given to the field is forwarded to the focus-proxy
// editor.
EditField::EditField() : m_lineEdit(new QLineEdit(this))
{
    setFocusProxy(m_lineEdit);
    setFocusPolicy(Qt::StrongFocus);
}

QWidget *EditField::editor() const
{
    // The multi-line editor takes precedence once it exists, because the line editor has been
    // deleted by then.
    return m_textEdit != nullptr ? static_cast<QWidget *>(m_textEdit) : m_lineEdit;
}

void EditField::makeMultiline()
{
    // The conversion happens at most once; setting Multiline to false later leaves the field
    // multi-line.
    if (m_textEdit != nullptr)
        return;
    m_textEdit = new QTextEdit(this);
    m_textEdit->setFont(font());
    m_textEdit->document()->setDefaultFont(font());
    // Rich text stays off until the Styled property turns it on.
    m_textEdit->setAcceptRichText(false);
    m_textEdit->setTabChangesFocus(true);
    m_textEdit->setGeometry(rect());
    // m_border carries over a Border value that was set before the conversion.
    m_textEdit->setFrameShape(m_border ? QFrame::StyledPanel : QFrame::NoFrame);
    m_textEdit->setPlainText(m_lineEdit->text());
    // Deleting the line editor discards its echo mode, read-only state, length limit and
    // alignment. Focus moves to the new editor before it is shown.
    delete m_lineEdit;
    m_lineEdit = nullptr;
    setFocusProxy(m_textEdit);
    m_textEdit->show();
}

QString EditField::Text() const
{
    if (m_lineEdit != nullptr)
        return m_lineEdit->text();
    QString text = m_textEdit->toPlainText();
    // Multi-line text is returned with carriage-return line ends: "a\nb" comes back as "a\rb".
    text.replace(u'\n', u'\r');
    return text;
}

void EditField::SetText(const QString &text)
{
    if (m_lineEdit != nullptr) {
        m_lineEdit->setText(text);
        return;
    }
    QString plain = text;
    // CRLF pairs are collapsed first so that each yields one break: "a\r\nb\rc" becomes "a\nb\nc".
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // A fresh text carries the field's design-time style throughout.
    m_textEdit->document()->setDefaultFont(font());
    // Resetting the current character format drops any style left over from typing, so the new
    // text takes the default font.
    m_textEdit->setCurrentCharFormat(QTextCharFormat());
    m_textEdit->setPlainText(plain);
}

void EditField::SetFocus()
{
    editor()->setFocus(Qt::OtherFocusReason);
}

void EditField::applyFont(const QFont &font)
{
    setFont(font);
    // A line editor inherits the widget's font as a child widget does, but the text document's
    // default font must be set explicitly.
    if (m_textEdit != nullptr)
        m_textEdit->document()->setDefaultFont(font);
}

void EditField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps whichever editor is current covering the whole field after each resize.
    editor()->setGeometry(rect());
}

const ControlProperties &EditField::classProperties()
{
    // The edit field's own records stand in two runs, around its visibility and font.
    using Rows = ControlProperties::Rows;
    // Colours are packed RGB values applied to the current editor's palette: the Text role for
    // characters and the Base role for the background.
    const auto colour = [](EditField &field, QPalette::ColorRole role, Colour colour) {
        QPalette p = field.editor()->palette();
        p.setColor(role, QColor::fromRgb(colour.rgb));
        field.editor()->setPalette(p);
    };
    static const ControlProperties table(
        "EditField",
        HeaderRows() +
            Rows{
                {prop::Border, true,
                 [](EditField &field, bool on) {
                     field.m_border = on;
                     if (field.m_lineEdit != nullptr)
                         field.m_lineEdit->setFrame(on);
                     else
                         field.m_textEdit->setFrameShape(on ? QFrame::StyledPanel
                                                            : QFrame::NoFrame);
                 }},
                {prop::Multiline, false,
                 [](EditField &field, bool on) {
                     if (on)
                         field.makeMultiline();
                 }},
                {prop::ScrollbarHorizontal, false,
                 [](EditField &field, bool on) {
                     // Horizontal scrolling applies only to a multi-line field. Turning it on also
                     // turns wrapping off, so long lines scroll instead of wrapping at the
                     // widget's width.
                     if (field.m_textEdit == nullptr)
                         return;
                     field.m_textEdit->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
                     field.m_textEdit->setLineWrapMode(on ? QTextEdit::NoWrap
                                                          : QTextEdit::WidgetWidth);
                 }},
                {prop::ScrollbarVertical, true,
                 [](EditField &field, bool on) {
                     if (field.m_textEdit != nullptr)
                         field.m_textEdit->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
                 }},
                {prop::Styled, false,
                 [](EditField &field, bool on) {
                     if (field.m_textEdit != nullptr)
                         field.m_textEdit->setAcceptRichText(on);
                 }},
                {prop::Password, false,
                 [](EditField &field, bool on) {
                     if (field.m_lineEdit != nullptr)
                         field.m_lineEdit->setEchoMode(on ? QLineEdit::Password
                                                          : QLineEdit::Normal);
                 }},
                {prop::UseFocusRing, true},
                {prop::TextColor, Colour{0x000000},
                 [colour](EditField &field, Colour c) { colour(field, QPalette::Text, c); }},
                {prop::BackColor, Colour{0xFFFFFF},
                 [colour](EditField &field, Colour c) { colour(field, QPalette::Base, c); }},
            } +
            EnabledRows() + Rows{{prop::Format, QString()}} + VisibilityRows() + FontRows() +
            Rows{
                {prop::Text, QString(),
                 [](EditField &field, const QString &text) { field.SetText(text); }},
                {prop::Mask, QString()},
                {prop::ReadOnly, false,
                 [](EditField &field, bool on) {
                     if (field.m_lineEdit != nullptr)
                         field.m_lineEdit->setReadOnly(on);
                     else
                         field.m_textEdit->setReadOnly(on);
                 }},
                {prop::LimitText, 0,
                 [](EditField &field, qint32 limit) {
                     if (field.m_lineEdit != nullptr)
                         field.m_lineEdit->setMaxLength(limit > 0 ? limit : 32767);
                 }},
                {prop::AcceptTabs, false},
                {prop::Alignment, 0,
                 [](EditField &field, qint32 align) {
                     if (field.m_lineEdit != nullptr)
                         field.m_lineEdit->setAlignment(align == 2   ? Qt::AlignHCenter
                                                        : align == 3 ? Qt::AlignRight
                                                                     : Qt::AlignLeft);
                 }},
            } +
            DataBindingRows() + ParentRows());
    return table;
}

} // namespace framework
