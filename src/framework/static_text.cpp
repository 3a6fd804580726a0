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
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    setText(shown);
}

void StaticText::applyClassProperty(const PropertyRecord &record)
{
    if (record.name == "Text") {
        SetText(std::get<QString>(record.value));
    } else if (record.name == "TextAlign") {
        const int align = std::get<qint32>(record.value);
        const Qt::Alignment horizontal = align == 1   ? Qt::AlignHCenter
                                         : align == 2 ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        setAlignment(horizontal | (wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
    } else if (record.name == "TextColor") {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor::fromRgb(std::get<Colour>(record.value).rgb));
        setPalette(p);
    } else if (record.name == "Multiline") {
        // One line sits in the middle of its height, beside the field it names.
        const bool multiline = std::get<bool>(record.value);
        setWordWrap(multiline);
        setAlignment((alignment() & Qt::AlignHorizontal_Mask) |
                     (multiline ? Qt::AlignTop : Qt::AlignVCenter));
    }
}

} // namespace framework
