/*
 * Picks the comparison by field kind and reads only the members that kind sets, so both values
 * must come from a field of that kind.
 */
#include "select/field_order.hpp"

#include "select/natural_order.hpp"

namespace admin_cli {
namespace {

template <class Value>
int three_way(const Value& a, const Value& b) {
    // For 2 and 5 this is 0 - 1 = -1; subtracting unsigned values would wrap.
    return (b < a) - (a < b);
}

}  // namespace

int compare_field_values(FieldKind kind, const FieldValue& a, const FieldValue& b) {
    switch (kind) {
    case FieldKind::Text:
        return natural_compare(a.text, b.text);
    case FieldKind::TextList:
        for (std::size_t i = 0; i < a.items.size() && i < b.items.size(); ++i)
            if (const int item = natural_compare(a.items[i], b.items[i]); item != 0) return item;
        // With all shared items equal, the shorter list comes first.
        return three_way(a.items.size(), b.items.size());
    case FieldKind::Flag:
    case FieldKind::Number:
        return three_way(a.number, b.number);
    case FieldKind::Time:
        if (a.time.seconds != b.time.seconds) return three_way(a.time.seconds, b.time.seconds);
        return three_way(a.time.nanoseconds, b.time.nanoseconds);
    }
    return 0;
}

}  // namespace admin_cli
