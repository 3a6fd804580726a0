#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>
#include <type_traits>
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

// The alternatives stand in the order of PropertyType.
using PropertyValue = std::variant<bool, qint32, Colour, QString>;

// A property by its stored name; V (bool, qint32, Colour or QString) is its type. Every property
// is one constant of property_names.h, so a name is written once and a misspelt one does not
// compile.
template <typename V> struct Property {
    const char *name;
};

template <typename V> constexpr PropertyType TypeOf()
{
    if constexpr (std::is_same_v<V, bool>)
        return PropertyType::Boolean;
    else if constexpr (std::is_same_v<V, qint32>)
        return PropertyType::Int32;
    else if constexpr (std::is_same_v<V, Colour>)
        return PropertyType::Colour;
    else {
        static_assert(std::is_same_v<V, QString>,
                      "a property holds bool, qint32, Colour or QString");
        return PropertyType::Text;
    }
}

struct PropertyRecord {
    PropertyRecord() = default;
    PropertyRecord(QByteArray name, PropertyValue value)
        : name(std::move(name)), value(std::move(value))
    {
    }
    // A record of that property: the value must be of the property's type.
    template <typename V>
    PropertyRecord(Property<V> property, std::type_identity_t<V> value)
        : name(property.name), value(std::in_place_type<V>, std::move(value))
    {
    }

    QByteArray name;
    PropertyValue value;

    PropertyType type() const { return PropertyType(value.index()); }
    friend bool operator==(const PropertyRecord &, const PropertyRecord &) = default;
};

using PropertyBlock = QList<PropertyRecord>;

// Thrown for malformed bytes, and for a declaration that gives a property its class does not
// have; the message says what is wrong (and for bytes, at which offset).
class PropertyBlockError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The properties a class stores, in their stored order, each with its type and the value a
// block holds when a declaration gives none: the decoder's types and the writer's order.
class PropertySchema
{
public:
    struct Entry {
        const char *name;
        PropertyType type;
        PropertyValue initial;
    };
    PropertySchema(const char *className, QList<Entry> entries);

    const char *className() const { return m_className; }
    // The entry's place in the stored order; -1 for a property the class does not have.
    qsizetype indexOf(const QByteArray &name) const;
    bool typeOf(const QByteArray &name, PropertyType *type) const;

    // The class's whole block: every property in stored order, with its value among `settings`
    // or else its initial one. A setting the class has no property for, or one given twice,
    // raises PropertyBlockError.
    PropertyBlock block(const PropertyBlock &settings) const;

private:
    const char *m_className;
    QList<Entry> m_entries;
};

QByteArray EncodePropertyBlock(const PropertyBlock &block);
PropertyBlock DecodePropertyBlock(const QByteArray &bytes, const PropertySchema &schema);

} // namespace framework
