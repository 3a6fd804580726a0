/*
 * Builds the label control: plain text, aligned top-left by default. Its property table adds Text,
 * TextAlign, TextColor and Multiline to the shared rows. SetText keeps the text as given and shows
 * each carriage return as a line break.
 */
#include "framework/static_text.h"

namespace framework
{

StaticText::StaticText()
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void StaticText::SetText(const QString &text)
{
    m_text = text;
    QString shown = text;
    // CRLF pairs are replaced first so each becomes one break, not two; "a\r\nb" shows as two
    // lines.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    setText(shown);
}

const ControlProperties &StaticText::classProperties()
{
    using Rows = ControlProperties::Rows;
    static const ControlProperties table(
        "StaticText",
        HeaderRows() +
            Rows{
                {prop::Text, QString(),
                 [](StaticText &label, const QString &text) { label.SetText(text); }},
                {prop::TextAlign, 0,
                 [](StaticText &label, qint32 align) {
                     // 1 centres, 2 right-aligns, and any other value left-aligns. The vertical
                     // part follows word wrap, so the result agrees with Multiline whichever
                     // record comes first.
                     const Qt::Alignment horizontal = align == 1   ? Qt::AlignHCenter
                                                      : align == 2 ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
                     label.setAlignment(horizontal |
                                        (label.wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
                 }},
                {prop::TextColor, Colour{0x000000},
                 [](StaticText &label, Colour colour) {
                     QPalette p = label.palette();
                     // Colour keeps red in the high byte, the same layout QRgb uses.
                     p.setColor(QPalette::WindowText, QColor::fromRgb(colour.rgb));
                     label.setPalette(p);
                 }},
                // One line sits in the middle of its height, beside the field it names.
                {prop::Multiline, false,
                 [](StaticText &label, bool multiline) {
                     label.setWordWrap(multiline);
                     // Keeps the horizontal alignment TextAlign chose and replaces only the
                     // vertical part.
                     label.setAlignment((label.alignment() & Qt::AlignHorizontal_Mask) |
                                        (multiline ? Qt::AlignTop : Qt::AlignVCenter));
                 }},
            } +
            EnabledRows() + VisibilityRows() + FontRows() + DataBindingRows() + ParentRows());
    return table;
}

} // namespace framework
