/*
 * Encodes and decodes property blocks, lists of named values, as bytes. Each record is a name of
 * letters, digits and underscores, a space, and then a value whose layout depends on the schema
 * type: one byte for a Boolean, four big-endian bytes for an Int32, three bytes R, G, B for a
 * Colour, and for Text a four-byte big-endian byte count followed by UTF-8. The bytes carry no
 * type tags, so decoding looks each name up in a PropertySchema. Any malformed input throws
 * PropertyBlockError with the offset reached. PropertySchema::block separately checks a list of
 * settings and fills in defaults in schema order.
 */
#include "framework/property_block.h"

#include <algorithm>

namespace framework
{

namespace
{

constexpr int kMaxNameLength = 255;

void AppendInt32(QByteArray &out, quint32 value)
{
    // Most significant byte first: 0x01020304 becomes 01 02 03 04.
    out.append(char((value >> 24) & 0xFF));
    out.append(char((value >> 16) & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

bool IsNameChar(char c)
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
        // Compared against what is left instead of adding to the position, so a huge count, such
        // as a text length of 0xFFFFFFFF, cannot overflow the sum.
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
        // A name of exactly 255 characters passes; the check fails only when a 256th would be
        // consumed.
        while (m_pos < m_bytes.size() && IsNameChar(m_bytes[m_pos])) {
            if (m_pos - start >= kMaxNameLength)
                fail(QStringLiteral("property name longer than %1 bytes").arg(kMaxNameLength));
            ++m_pos;
        }
        if (m_pos == start)
            fail(QStringLiteral("a property name was expected"));
        QByteArray result = m_bytes.mid(start, m_pos - start);
        // The name must be followed by exactly one space, which is consumed; the name stops at the
        // first non-name byte, so "Caption=x" fails here.
        if (m_pos >= m_bytes.size() || m_bytes[m_pos] != ' ')
            fail(QStringLiteral("no space after the property name '%1'")
                     .arg(QString::fromLatin1(result)));
        ++m_pos;
        return result;
    }

    [[noreturn]] void fail(const QString &message) const
    {
        // The offset is the reader's current position, which after a bad value lies past it rather
        // than at its start.
        throw PropertyBlockError(
            QStringLiteral("property block, offset %1: %2").arg(m_pos).arg(message).toStdString());
    }

private:
    // Only a reference is kept, so the bytes must outlive the reader.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

PropertySchema::PropertySchema(const char *className, QList<Entry> entries)
    : m_className(className), m_entries(std::move(entries))
{
}

qsizetype PropertySchema::indexOf(const QByteArray &name) const
{
    // The search is linear, and the first entry with that name wins.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (name == m_entries[i].name)
            return i;
    }
    return -1;
}

bool PropertySchema::typeOf(const QByteArray &name, PropertyType *type) const
{
    const qsizetype index = indexOf(name);
    if (index >= 0)
        *type = m_entries[index].type;
    return index >= 0;
}

PropertyBlock PropertySchema::block(const PropertyBlock &settings) const
{
    const auto fail = [this](const char *message, const QByteArray &name) {
        throw PropertyBlockError(QString::fromLatin1(message)
                                     .arg(QLatin1StringView(m_className), QString::fromLatin1(name))
                                     .toStdString());
    };
    // Each setting must name a schema property and appear at most once; the duplicate check
    // compares every pair.
    for (qsizetype i = 0; i < settings.size(); ++i) {
        if (indexOf(settings[i].name) < 0)
            fail("%1 has no property '%2'", settings[i].name);
        for (qsizetype j = 0; j < i; ++j) {
            if (settings[j].name == settings[i].name)
                fail("%1 property '%2' is given twice", settings[i].name);
        }
    }
    PropertyBlock block;
    // The result follows schema order and holds every property, given or not: schema {A = 1, B =
    // false} with settings {B = true} gives {A = 1, B = true}.
    for (const Entry &entry : m_entries) {
        const auto given =
            std::find_if(settings.begin(), settings.end(),
                         [&](const PropertyRecord &setting) { return setting.name == entry.name; });
        block.append(
            {QByteArray(entry.name), given != settings.end() ? given->value : entry.initial});
    }
    return block;
}

QByteArray EncodePropertyBlock(const PropertyBlock &block)
{
    QByteArray out;
    for (const PropertyRecord &record : block) {
        out += record.name;
        out += ' ';
        // The written form follows the value's variant alternative, not the schema's type.
        if (const bool *b = std::get_if<bool>(&record.value)) {
            out.append(char(*b ? 1 : 0));
        } else if (const qint32 *i = std::get_if<qint32>(&record.value)) {
            // Negative numbers go out as two's complement: -1 becomes FF FF FF FF.
            AppendInt32(out, quint32(*i));
        } else if (const Colour *c = std::get_if<Colour>(&record.value)) {
            // Only the low 24 bits of the colour are written.
            out.append(char((c->rgb >> 16) & 0xFF));
            out.append(char((c->rgb >> 8) & 0xFF));
            out.append(char(c->rgb & 0xFF));
        } else {
            const QByteArray utf8 = std::get<QString>(record.value).toUtf8();
            // The length counts UTF-8 bytes, not characters: "é" is written as 00 00 00 02 C3 A9.
            AppendInt32(out, quint32(utf8.size()));
            out += utf8;
        }
    }
    return out;
}

PropertyBlock DecodePropertyBlock(const QByteArray &bytes, const PropertySchema &schema)
{
    PropertyBlock block;
    Reader reader(bytes);
    // Records are read until the bytes run out, so empty input gives an empty block.
    while (!reader.atEnd()) {
        const QByteArray name = reader.name();
        PropertyType type;
        if (!schema.typeOf(name, &type))
            reader.fail(QStringLiteral("%1 has no property '%2'")
                            .arg(QLatin1StringView(schema.className()), QString::fromLatin1(name)));
        switch (type) {
        case PropertyType::Boolean: {
            const quint8 value = reader.byte("Boolean");
            // Only 0 and 1 are accepted; any other byte is an error rather than true.
            if (value > 1)
                reader.fail(QStringLiteral("Boolean '%1' is %2, not 0 or 1")
                                .arg(QString::fromLatin1(name))
                                .arg(value));
            block.append({name, value == 1});
            break;
        }
        case PropertyType::Int32:
            // The cast back restores the sign, so FF FF FF FF reads as -1.
            block.append({name, qint32(reader.int32("Int32"))});
            break;
        case PropertyType::Colour: {
            // All three bytes are required before any is read, so a truncated colour fails at its
            // first byte.
            reader.need(3, "colour");
            quint32 rgb = reader.byte("colour") << 16;
            rgb |= reader.byte("colour") << 8;
            rgb |= reader.byte("colour");
            block.append({name, Colour{rgb}});
            break;
        }
        case PropertyType::Text: {
            const quint32 length = reader.int32("text length");
            // A length greater than the bytes remaining fails in need before anything is copied.
            const QByteArray utf8 = reader.take(qsizetype(length), "text");
            // Invalid UTF-8 is rejected rather than decoded with replacement characters.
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

} // namespace framework
