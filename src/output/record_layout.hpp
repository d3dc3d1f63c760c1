#pragma once
// Which of a list's records a writer writes, in which order, and which of their fields: the
// outcome of --where, --sort-by and --columns, as indices into the records and their
// declarations (rpc/records.hpp).

#include <cstddef>
#include <numeric>
#include <span>
#include <vector>

#include "rpc/records.hpp"

namespace admin_cli {

struct RecordLayout {
    std::span<const std::size_t> rows;
    std::span<const std::size_t> fields;
};

// 0, 1, ... count - 1: every row in the order received, or every field in declaration order.
inline std::vector<std::size_t> all_indices(std::size_t count) {
    std::vector<std::size_t> indices(count);
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    return indices;
}

// One member's value, by the kind its declaration gives, for field number `index` of `record`.
template <class Record, class Visit>
void visit_value(const Record& record, std::size_t index, Visit&& visit) {
    visit_field<Record>(index, [&](const auto& field) {
        using MemberKind = typename std::remove_cvref_t<decltype(field)>::member_kind;
        visit(MemberKind{}, record.*field.member);
    });
}

}  // namespace admin_cli
