#include "framework/property_block.h"

namespace framework
{

namespace
{

constexpr int kMaxNameLength = 255;

void appendInt32(QByteArray &out, quint32 value)
{
    out.append(char((value >> 24) & 0xFF));
    out.append(char((value >> 16) & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype pos() const { return m_pos; }

    void need(qsizetype count, const char *what) const
    {
        if (count > m_bytes.size() - m_pos)
            fail(QStringLiteral("truncated %1: %2 bytes needed, %3 left")
                     .arg(QLatin1StringView(what))
                     .arg(count)
                     .arg(m_bytes.size() - m_pos));
    }
    quint8 byte(const char *what)
    {
        need(1, what);
        return quint8(m_bytes[m_pos++]);
    }
    quint32 int32(const char *what)
    {
        need(4, what);
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | quint8(m_bytes[m_pos++]);
        return value;
    }
    QByteArray take(qsizetype count, const char *what)
    {
        need(count, what);
        QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }
    QByteArray name()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_bytes.size() && isNameChar(m_bytes[m_pos])) {
            if (m_pos - start >= kMaxNameLength)
                fail(QStringLiteral("property name longer than %1 bytes").arg(kMaxNameLength));
            ++m_pos;
        }
        if (m_pos == start)
            fail(QStringLiteral("a property name was expected"));
        QByteArray result = m_bytes.mid(start, m_pos - start);
        if (m_pos >= m_bytes.size() || m_bytes[m_pos] != ' ')
            fail(QStringLiteral("no space after the property name '%1'")
                     .arg(QString::fromLatin1(result)));
        ++m_pos;
        return result;
    }

    [[noreturn]] void fail(const QString &message) const
    {
        throw PropertyBlockError(
            QStringLiteral("property block, offset %1: %2").arg(m_pos).arg(message).toStdString());
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

PropertyType PropertyRecord::type() const
{
    switch (value.index()) {
    case 0:
        return PropertyType::Boolean;
    case 1:
        return PropertyType::Int32;
    case 2:
        return PropertyType::Colour;
    default:
        return PropertyType::Text;
    }
}

PropertyRecord Bool(const char *name, bool value)
{
    return {QByteArray(name), value};
}

PropertyRecord Int32(const char *name, qint32 value)
{
    return {QByteArray(name), value};
}

PropertyRecord Color(const char *name, quint32 rgb)
{
    return {QByteArray(name), Colour{rgb & 0xFFFFFF}};
}

PropertyRecord Text(const char *name, const QString &value)
{
    return {QByteArray(name), value};
}

PropertySchema::PropertySchema(const char *className, std::initializer_list<Entry> entries)
    : m_className(className), m_entries(entries)
{
}

PropertySchema::PropertySchema(const char *className, const PropertySchema &base,
                               std::initializer_list<Entry> entries)
    : m_className(className), m_entries(base.m_entries)
{
    m_entries.append(QList<Entry>(entries));
}

bool PropertySchema::typeOf(const QByteArray &name, PropertyType *type) const
{
    for (const Entry &entry : m_entries) {
        if (name == entry.name) {
            *type = entry.type;
            return true;
        }
    }
    return false;
}

QByteArray EncodePropertyBlock(const PropertyBlock &block)
{
    QByteArray out;
    for (const PropertyRecord &record : block) {
        out += record.name;
        out += ' ';
        if (const bool *b = std::get_if<bool>(&record.value)) {
            out.append(char(*b ? 1 : 0));
        } else if (const qint32 *i = std::get_if<qint32>(&record.value)) {
            appendInt32(out, quint32(*i));
        } else if (const Colour *c = std::get_if<Colour>(&record.value)) {
            out.append(char((c->rgb >> 16) & 0xFF));
            out.append(char((c->rgb >> 8) & 0xFF));
            out.append(char(c->rgb & 0xFF));
        } else {
            const QByteArray utf8 = std::get<QString>(record.value).toUtf8();
            appendInt32(out, quint32(utf8.size()));
            out += utf8;
        }
    }
    return out;
}

PropertyBlock DecodePropertyBlock(const QByteArray &bytes, const PropertySchema &schema)
{
    PropertyBlock block;
    Reader reader(bytes);
    while (!reader.atEnd()) {
        const QByteArray name = reader.name();
        PropertyType type;
        if (!schema.typeOf(name, &type))
            reader.fail(QStringLiteral("%1 has no property '%2'")
                            .arg(QLatin1StringView(schema.className()), QString::fromLatin1(name)));
        switch (type) {
        case PropertyType::Boolean: {
            const quint8 value = reader.byte("Boolean");
            if (value > 1)
                reader.fail(QStringLiteral("Boolean '%1' is %2, not 0 or 1")
                                .arg(QString::fromLatin1(name))
                                .arg(value));
            block.append({name, value == 1});
            break;
        }
        case PropertyType::Int32:
            block.append({name, qint32(reader.int32("Int32"))});
            break;
        case PropertyType::Colour: {
            reader.need(3, "colour");
            quint32 rgb = reader.byte("colour") << 16;
            rgb |= reader.byte("colour") << 8;
            rgb |= reader.byte("colour");
            block.append({name, Colour{rgb}});
            break;
        }
        case PropertyType::Text: {
            const quint32 length = reader.int32("text length");
            const QByteArray utf8 = reader.take(qsizetype(length), "text");
            if (!QUtf8StringView(utf8).isValidUtf8())
                reader.fail(
                    QStringLiteral("text '%1' is not valid UTF-8").arg(QString::fromLatin1(name)));
            block.append({name, QString::fromUtf8(utf8)});
            break;
        }
        }
    }
    return block;
}

namespace
{
using T = PropertyType;
constexpr T B = T::Boolean;
constexpr T I = T::Int32;
constexpr T K = T::Colour;
constexpr T S = T::Text;
} // namespace

const PropertySchema &WindowSchema()
{
    static const PropertySchema schema(
        "Window",
        {{"Placement", I},   {"Width", I},        {"Height", I},         {"MinWidth", I},
         {"MinHeight", I},   {"MaxWidth", I},     {"MaxHeight", I},      {"Frame", I},
         {"Composite", B},   {"HasBackColor", B}, {"BackColor", K},      {"Title", S},
         {"Visible", B},     {"FullScreen", B},   {"MenuBarVisible", B}, {"CloseButton", B},
         {"Resizeable", B},  {"LiveResize", B},   {"MaximizeButton", B}, {"MinimizeButton", B},
         {"BalloonHelp", S}, {"MacProcID", I}});
    return schema;
}

static const PropertySchema &controlSchema()
{
    static const PropertySchema schema("RectControl", {{"Name", S},
                                                       {"Index", I},
                                                       {"Left", I},
                                                       {"Top", I},
                                                       {"Width", I},
                                                       {"Height", I},
                                                       {"LockLeft", B},
                                                       {"LockTop", B},
                                                       {"LockRight", B},
                                                       {"LockBottom", B},
                                                       {"TabPanelIndex", I},
                                                       {"TabIndex", I},
                                                       {"Enabled", B},
                                                       {"Visible", B},
                                                       {"HelpTag", S},
                                                       {"AutoDeactivate", B},
                                                       {"TextFont", S},
                                                       {"TextSize", I},
                                                       {"Bold", B},
                                                       {"Italic", B},
                                                       {"Underline", B},
                                                       {"InitialParent", S},
                                                       {"DataSource", S},
                                                       {"DataField", S},
                                                       {"UseFocusRing", B},
                                                       {"TextColor", K},
                                                       {"Multiline", B},
                                                       {"AcceptTabs", B},
                                                       {"ScrollbarHorizontal", B},
                                                       {"ScrollbarVertical", B}});
    return schema;
}

const PropertySchema &GroupBoxSchema()
{
    static const PropertySchema schema("GroupBox", controlSchema(), {{"Caption", S}});
    return schema;
}

const PropertySchema &StaticTextSchema()
{
    static const PropertySchema schema("StaticText", controlSchema(),
                                       {{"Text", S}, {"TextAlign", I}});
    return schema;
}

const PropertySchema &EditFieldSchema()
{
    static const PropertySchema schema("EditField", controlSchema(),
                                       {{"Border", B},
                                        {"Styled", B},
                                        {"Password", B},
                                        {"BackColor", K},
                                        {"Format", S},
                                        {"Text", S},
                                        {"Mask", S},
                                        {"ReadOnly", B},
                                        {"LimitText", I},
                                        {"Alignment", I}});
    return schema;
}

const PropertySchema &PushButtonSchema()
{
    static const PropertySchema schema("PushButton", controlSchema(),
                                       {{"Caption", S}, {"Default", B}, {"Cancel", B}});
    return schema;
}

const PropertySchema &ListboxSchema()
{
    static const PropertySchema schema("Listbox", controlSchema(),
                                       {{"ColumnCount", I},
                                        {"ColumnWidths", S},
                                        {"HasHeading", B},
                                        {"InitialValue", S},
                                        {"HeadingIndex", I},
                                        {"ScrollBarVertical", B},
                                        {"GridLinesHorizontal", I},
                                        {"GridLinesVertical", I},
                                        {"DefaultRowHeight", I},
                                        {"_ScrollWidth", I},
                                        {"_ScrollOffset", I},
                                        {"Hierarchical", B},
                                        {"EnableDrag", B},
                                        {"EnableDragReorder", B},
                                        {"RequiresSelection", B},
                                        {"SelectionType", I},
                                        {"ColumnsResizable", B},
                                        {"AutoHideScrollbars", B}});
    return schema;
}

const PropertySchema &CanvasSchema()
{
    static const PropertySchema schema("Canvas", controlSchema(),
                                       {{"EraseBackground", B}, {"AcceptFocus", B}});
    return schema;
}

} // namespace framework
