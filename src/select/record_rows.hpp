#pragma once
// Records as selection sees them: a list of rows, each with the same named fields, whatever
// record kind they come from. The writers declare their records once; an adapter over those
// declarations gives this view, so columns, sorting and conditions work for any of them.

#include "core/duration.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace admin_cli {

enum class FieldKind {
    Text,      // compared in natural order, matched as a glob
    TextList,  // matched by membership; sorted item by item
    Flag,      // true or false
    Number,    // an unsigned integer
    Time,      // a time stamp since the epoch
};

struct FieldInfo {
    std::string_view name;
    FieldKind kind = FieldKind::Text;
};

// One field's value; only the member of the field's kind is set.
struct FieldValue {
    std::string_view text;
    std::span<const std::string> items;
    std::uint64_t number = 0;  // Number, and Flag as 0 or 1
    Duration time;
    bool absent = false;  // a Time the record lacks: no comparison holds, it sorts as the epoch
};

class RecordRows {
  public:
    virtual ~RecordRows() = default;
    virtual std::span<const FieldInfo> fields() const = 0;
    virtual std::size_t size() const = 0;
    virtual FieldValue value(std::size_t row, std::size_t field) const = 0;
};

}  // namespace admin_cli
