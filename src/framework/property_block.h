#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <stdexcept>
#include <variant>

// Design-time property blocks: the stored form of a window's or a control's design-time values.
// A block is a run of records with nothing between them and nothing after the last one:
//   name (ASCII letters, digits, underscores), one space, then the value in the form of the
//   property's type in the receiving class:
//     Boolean  1 byte, 0 or 1
//     Int32    4 bytes, big-endian, two's complement
//     Colour   3 bytes: red, green, blue
//     Text     4-byte big-endian length, then that many bytes of UTF-8, no terminator
// The value's form is not self-describing, so decoding needs the receiving class's schema.
namespace framework
{

enum class PropertyType { Boolean, Int32, Colour, Text };

// A 24-bit colour, red in the high byte.
struct Colour {
    quint32 rgb = 0;
    friend bool operator==(Colour, Colour) = default;
};

using PropertyValue = std::variant<bool, qint32, Colour, QString>;

struct PropertyRecord {
    QByteArray name;
    PropertyValue value;

    PropertyType type() const;
    friend bool operator==(const PropertyRecord &, const PropertyRecord &) = default;
};

// Record builders, so that a declaration reads like a table of names and values.
PropertyRecord Bool(const char *name, bool value);
PropertyRecord Int32(const char *name, qint32 value);
PropertyRecord Color(const char *name, quint32 rgb);
PropertyRecord Text(const char *name, const QString &value);

using PropertyBlock = QList<PropertyRecord>;

// Thrown for malformed bytes; the message says what is wrong and at which offset.
class PropertyBlockError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Answers the type of a property of the receiving class; false for a property it does not have.
class PropertySchema
{
public:
    struct Entry {
        const char *name;
        PropertyType type;
    };
    PropertySchema(const char *className, std::initializer_list<Entry> entries);
    PropertySchema(const char *className, const PropertySchema &base,
                   std::initializer_list<Entry> entries);

    const char *className() const { return m_className; }
    bool typeOf(const QByteArray &name, PropertyType *type) const;

private:
    const char *m_className;
    QList<Entry> m_entries;
};

QByteArray EncodePropertyBlock(const PropertyBlock &block);
PropertyBlock DecodePropertyBlock(const QByteArray &bytes, const PropertySchema &schema);

// The schemas of the framework's window and control classes.
const PropertySchema &WindowSchema();
const PropertySchema &GroupBoxSchema();
const PropertySchema &StaticTextSchema();
const PropertySchema &EditFieldSchema();
const PropertySchema &PushButtonSchema();
const PropertySchema &ListboxSchema();
const PropertySchema &CanvasSchema();

} // namespace framework
