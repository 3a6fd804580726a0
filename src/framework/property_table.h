#pragma once

#include "framework/property_block.h"
#include "framework/property_names.h"

#include <functional>

namespace framework
{

namespace detail
{
// The object and the value type of an applier: a lambda taking (C &, value).
template <typename M> struct ApplierTraits;
template <typename L, typename C, typename A> struct ApplierTraits<void (L::*)(C &, A) const> {
    using Object = C;
    using Value = std::remove_cvref_t<A>;
};
} // namespace detail

// A class's property table: each property it stores, once, in stored order, with its initial
// value and how it is applied to a Target (a control, or a window's design values). The writer
// (block), the decoder's types (the schema) and the applier (apply) all come from it.
template <typename Target> class PropertyTable : public PropertySchema
{
public:
    using Applier = std::function<void(Target &, const PropertyValue &)>;

    struct Row {
        // A property that is stored and read, and acted on by nobody.
        template <typename V>
        Row(Property<V> property, std::type_identity_t<V> initial)
            : entry{property.name, TypeOf<V>(), PropertyValue(std::in_place_type<V>, initial)}
        {
        }
        // Applied by `applier`, a lambda taking the Target (or the class's own type) and a V.
        template <typename V, typename F>
        Row(Property<V> property, std::type_identity_t<V> initial, F applier)
            : Row(property, std::move(initial))
        {
            using Traits = detail::ApplierTraits<decltype(&F::operator())>;
            using Object = typename Traits::Object;
            static_assert(std::is_same_v<typename Traits::Value, V>,
                          "the applier takes the property's type");
            apply = [applier](Target &target, const PropertyValue &value) {
                applier(static_cast<Object &>(target), std::get<V>(value));
            };
        }
        // Stored into a member of the Target.
        template <typename V, typename C>
        Row(Property<V> property, std::type_identity_t<V> initial, V C::*member)
            : Row(property, std::move(initial))
        {
            apply = [member](Target &target, const PropertyValue &value) {
                static_cast<C &>(target).*member = std::get<V>(value);
            };
        }

        PropertySchema::Entry entry;
        Applier apply;
    };
    using Rows = QList<Row>;

    PropertyTable(const char *className, const Rows &rows)
        : PropertySchema(className, entries(rows)), m_appliers(appliers(rows))
    {
    }

    // Decodes `bytes` by this class's types and applies every record to `target`, in order.
    // Malformed bytes raise PropertyBlockError.
    void apply(Target &target, const QByteArray &bytes) const
    {
        for (const PropertyRecord &record : DecodePropertyBlock(bytes, *this)) {
            if (const Applier &applier = m_appliers[indexOf(record.name)])
                applier(target, record.value);
        }
    }

private:
    static QList<Entry> entries(const Rows &rows)
    {
        QList<Entry> result;
        for (const Row &row : rows)
            result.append(row.entry);
        return result;
    }
    static QList<Applier> appliers(const Rows &rows)
    {
        QList<Applier> result;
        for (const Row &row : rows)
            result.append(row.apply);
        return result;
    }

    QList<Applier> m_appliers;
};

// The property tables of the control classes, applied to any control.
class RectControl;
using ControlProperties = PropertyTable<RectControl>;

} // namespace framework
