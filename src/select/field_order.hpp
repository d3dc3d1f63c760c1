#pragma once
// The order of two values of one field: names naturally, numbers as numbers, times in time
// order, lists item by item.

#include "select/record_rows.hpp"

namespace admin_cli {

// Negative when `a` comes first, positive when `b` does, zero when they are equal.
int compare_field_values(FieldKind kind, const FieldValue& a, const FieldValue& b);

}  // namespace admin_cli
