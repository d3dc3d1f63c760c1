/*
 * Resolves the field names typed in the list options to indexes into a field list, then uses those
 * indexes to filter and order rows. parse_selection builds the Selection, through find_field for
 * columns and sort keys and through parse_condition for conditions, and stops at the first error.
 * selected_rows applies the conditions and sort keys and returns row indexes; the columns play no
 * part in it. The indexes hold only for the field list they were resolved against, so both steps
 * need the same fields in the same order.
 */
#include "select/selection.hpp"

#include "core/edit_distance.hpp"
#include "select/field_order.hpp"

#include <algorithm>
#include <numeric>

namespace admin_cli {

std::expected<std::size_t, SelectError> find_field(std::span<const FieldInfo> fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return i;
    // A near name: a slip of up to two edits, else the field the typed word begins.
    std::string suggestion;
    // One past the largest distance taken. The strict `<` below keeps the earliest of equally near
    // fields.
    std::size_t best = 3;
    for (const FieldInfo& field : fields) {
        const std::size_t distance = edit_distance(name, field.name);
        if (distance < best) {
            best = distance;
            suggestion = field.name;
        }
    }
    // `last` is six edits from `last_login`, too far for the search above, but begins it. An empty
    // name begins every field, so it is kept out.
    if (suggestion.empty() && !name.empty())
        for (const FieldInfo& field : fields)
            if (field.name.starts_with(name)) {
                suggestion = field.name;
                break;
            }
    return std::unexpected(SelectError{SelectError::Kind::UnknownField, std::string{name}, suggestion});
}

std::expected<Selection, SelectError> parse_selection(std::span<const FieldInfo> fields,
                                                      const std::optional<std::string>& columns,
                                                      std::span<const std::string> sort_by,
                                                      std::span<const std::string> where) {
    Selection selection;
    if (columns) {
        selection.columns.emplace();
        std::string_view rest = *columns;
        // After `login,` the rest is empty, so the next turn reports EmptyField, as an empty
        // option does at once. A repeated name is kept twice.
        for (;;) {
            const std::size_t comma = rest.find(',');
            const std::string_view name = rest.substr(0, comma);
            if (name.empty()) return std::unexpected(SelectError{SelectError::Kind::EmptyField, *columns, {}});
            auto field = find_field(fields, name);
            if (!field) return std::unexpected(field.error());
            selection.columns->push_back(*field);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    for (const std::string& key : sort_by) {
        // `-created` sorts `created` downwards; only one dash is dropped, so `-` alone leaves an
        // empty name.
        const bool descending = key.starts_with('-');
        const std::string_view name = std::string_view{key}.substr(descending ? 1 : 0);
        if (name.empty()) return std::unexpected(SelectError{SelectError::Kind::EmptyField, key, {}});
        auto field = find_field(fields, name);
        if (!field) return std::unexpected(field.error());
        selection.sort.push_back({*field, descending});
    }
    for (const std::string& text : where) {
        auto condition = parse_condition(fields, text);
        if (!condition) return std::unexpected(condition.error());
        selection.where.push_back(std::move(*condition));
    }
    return selection;
}

std::vector<std::size_t> selected_rows(const RecordRows& rows, const Selection& selection, Duration now) {
    const std::span<const FieldInfo> fields = rows.fields();
    std::vector<std::size_t> order;
    if (selection.where.empty()) {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
    } else {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const bool holds = std::ranges::all_of(selection.where, [&](const Condition& condition) {
                return condition_holds(condition, rows.value(row, condition.field), fields[condition.field].kind, now);
            });
            if (holds) order.push_back(row);
        }
    }
    if (selection.sort.empty()) return order;
    // Keys are tried in turn until one tells the rows apart. Descending flips the test instead of
    // reversing the result, so equal rows still keep their first order.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        for (const SortKey& key : selection.sort) {
            const int order_of =
                compare_field_values(fields[key.field].kind, rows.value(a, key.field), rows.value(b, key.field));
            if (order_of != 0) return key.descending ? order_of > 0 : order_of < 0;
        }
        return false;
    });
    return order;
}

}  // namespace admin_cli
