#include "framework/edit_field.h"

#include <QLineEdit>
#include <QTextEdit>

namespace framework
{

EditField::EditField() : m_lineEdit(new QLineEdit(this))
{
    setFocusProxy(m_lineEdit);
    setFocusPolicy(Qt::StrongFocus);
}

QWidget *EditField::editor() const
{
    return m_textEdit != nullptr ? static_cast<QWidget *>(m_textEdit) : m_lineEdit;
}

void EditField::makeMultiline()
{
    if (m_textEdit != nullptr)
        return;
    m_textEdit = new QTextEdit(this);
    m_textEdit->setFont(font());
    m_textEdit->document()->setDefaultFont(font());
    m_textEdit->setAcceptRichText(false);
    m_textEdit->setTabChangesFocus(true);
    m_textEdit->setGeometry(rect());
    m_textEdit->setFrameShape(m_border ? QFrame::StyledPanel : QFrame::NoFrame);
    m_textEdit->setPlainText(m_lineEdit->text());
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
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // A fresh text carries the field's design-time style throughout.
    m_textEdit->document()->setDefaultFont(font());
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
    if (m_textEdit != nullptr)
        m_textEdit->document()->setDefaultFont(font);
}

void EditField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    editor()->setGeometry(rect());
}

void EditField::applyClassProperty(const PropertyRecord &record)
{
    const QByteArray &name = record.name;
    const auto boolean = [&] { return std::get<bool>(record.value); };
    if (name == "Multiline") {
        if (boolean())
            makeMultiline();
    } else if (name == "Border") {
        m_border = boolean();
        if (m_lineEdit != nullptr)
            m_lineEdit->setFrame(m_border);
        else
            m_textEdit->setFrameShape(m_border ? QFrame::StyledPanel : QFrame::NoFrame);
    } else if (name == "ScrollbarVertical" && m_textEdit != nullptr) {
        m_textEdit->setVerticalScrollBarPolicy(boolean() ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAlwaysOff);
    } else if (name == "ScrollbarHorizontal" && m_textEdit != nullptr) {
        m_textEdit->setHorizontalScrollBarPolicy(boolean() ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
        m_textEdit->setLineWrapMode(boolean() ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    } else if (name == "Styled" && m_textEdit != nullptr) {
        m_textEdit->setAcceptRichText(boolean());
    } else if (name == "Password" && m_lineEdit != nullptr) {
        m_lineEdit->setEchoMode(boolean() ? QLineEdit::Password : QLineEdit::Normal);
    } else if (name == "ReadOnly") {
        if (m_lineEdit != nullptr)
            m_lineEdit->setReadOnly(boolean());
        else
            m_textEdit->setReadOnly(boolean());
    } else if (name == "LimitText" && m_lineEdit != nullptr) {
        const int limit = std::get<qint32>(record.value);
        m_lineEdit->setMaxLength(limit > 0 ? limit : 32767);
    } else if (name == "Text") {
        SetText(std::get<QString>(record.value));
    } else if (name == "TextColor" || name == "BackColor") {
        QPalette p = editor()->palette();
        p.setColor(name == "TextColor" ? QPalette::Text : QPalette::Base,
                   QColor::fromRgb(std::get<Colour>(record.value).rgb));
        editor()->setPalette(p);
    } else if (name == "Alignment" && m_lineEdit != nullptr) {
        const int align = std::get<qint32>(record.value);
        m_lineEdit->setAlignment(align == 2   ? Qt::AlignHCenter
                                 : align == 3 ? Qt::AlignRight
                                              : Qt::AlignLeft);
    }
}

} // namespace framework
