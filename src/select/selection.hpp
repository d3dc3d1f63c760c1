#pragma once
// What a list shows of its records: which fields in which order (--columns), which records
// (--where, all conditions holding) and in which order (--sort-by). Pure functions over the
// RecordRows view; the texts are checked once, before any call is made.

#include "select/record_rows.hpp"
#include "select/select_error.hpp"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// The index of the field named `name`, or UnknownField with a near name to suggest.
std::expected<std::size_t, SelectError> find_field(std::span<const FieldInfo> fields, std::string_view name);

struct SortKey {
    std::size_t field = 0;
    bool descending = false;
    friend bool operator==(const SortKey&, const SortKey&) = default;
};

struct Condition {
    enum class Op { Equal, NotEqual, Before, After };
    std::size_t field = 0;
    Op op = Op::Equal;
    std::string pattern;          // Text and TextList: a glob
    std::uint64_t number = 0;     // Number, Flag (0 or 1)
    Duration at;                  // Time: an instant...
    std::optional<Duration> age;  // ...or this long before now
};

// A condition's value and the field it compares: "login=ci-*", "groups=ops", "active=1",
// "hidden=false", "last_login<90d", "created>2024-01-31".
std::expected<Condition, SelectError> parse_condition(std::span<const FieldInfo> fields, std::string_view text);

// Whether `value` of the condition's field meets it; ages count back from `now`.
bool condition_holds(const Condition& condition, const FieldValue& value, FieldKind kind, Duration now);

struct Selection {
    std::optional<std::vector<std::size_t>> columns;  // none: the format's own fields
    std::vector<SortKey> sort;
    std::vector<Condition> where;
};

std::expected<Selection, SelectError> parse_selection(std::span<const FieldInfo> fields,
                                                      const std::optional<std::string>& columns,
                                                      std::span<const std::string> sort_by,
                                                      std::span<const std::string> where);

// The rows that meet every condition, in the order the sort keys give; rows the keys leave
// equal keep their order in `rows`.
std::vector<std::size_t> selected_rows(const RecordRows& rows, const Selection& selection, Duration now);

}  // namespace admin_cli
