/*
 * Lets code that knows nothing of a record's C++ type list its fields and read one value at a time
 * by row and field number. The field table is built at compile time from the record's declaration;
 * a read visits the chosen member and turns it into a FieldValue by its member kind. The records
 * stay in the caller's vector, which DeclaredRows refers to without copying.
 */
#pragma once
// The declared result records (rpc/records.hpp) as selection's RecordRows: each member's name,
// and its value by the kind its declaration gives.

#include <array>
#include <span>
#include <type_traits>
#include <vector>

#include "output/record_layout.hpp"
#include "output/record_text.hpp"
#include "rpc/records.hpp"
#include "select/record_rows.hpp"

namespace admin_cli {

template <class MemberKind>
constexpr FieldKind field_kind_of() {
    // A user kind counts as text because field_value_of hands out its words, not its number.
    if constexpr (std::is_same_v<MemberKind, mk::Text> || std::is_same_v<MemberKind, mk::UserKind>) {
        return FieldKind::Text;
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        return FieldKind::TextList;
    } else if constexpr (std::is_same_v<MemberKind, mk::Flag>) {
        return FieldKind::Flag;
    } else if constexpr (std::is_same_v<MemberKind, mk::Stamp> || std::is_same_v<MemberKind, mk::MaybeStamp>) {
        return FieldKind::Time;
    } else {
        // A member kind that no branch handles stops the build here instead of passing as a
        // number.
        static_assert(std::is_same_v<MemberKind, mk::Byte> || std::is_same_v<MemberKind, mk::Count>);
        return FieldKind::Number;
    }
}

template <class Record>
inline constexpr auto kFieldInfos = [] {
    std::array<FieldInfo, field_count<Record>> infos{};
    std::size_t index = 0;
    for_each_field<Record>([&](const auto& field) {
        using MemberKind = typename std::remove_cvref_t<decltype(field)>::member_kind;
        infos[index++] = {field.name, field_kind_of<MemberKind>()};
    });
    return infos;
}();

template <class MemberKind, class Value>
FieldValue field_value_of(const Value& value) {
    FieldValue out;
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        out.text = value;
    } else if constexpr (std::is_same_v<MemberKind, mk::UserKind>) {
        out.text = user_kind_text(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        out.items = value;
    } else if constexpr (std::is_same_v<MemberKind, mk::Stamp>) {
        out.time = value;
    } else if constexpr (std::is_same_v<MemberKind, mk::MaybeStamp>) {
        // A missing stamp reads as zero time, so `absent` is what tells it from a stamp that is
        // present and zero.
        out.time = value.value_or(Duration{});
        out.absent = !value;
    } else {
        out.number = static_cast<std::uint64_t>(value);
    }
    return out;
}

template <class Record>
class DeclaredRows final : public RecordRows {
  public:
    explicit DeclaredRows(const std::vector<Record>& records) : records_(records) {}
    std::span<const FieldInfo> fields() const override { return kFieldInfos<Record>; }
    std::size_t size() const override { return records_.size(); }
    // The row is not range-checked, so it must be below size().
    FieldValue value(std::size_t row, std::size_t field) const override {
        FieldValue out;
        visit_value(records_[row], field,
                    [&](auto kind, const auto& value) { out = field_value_of<decltype(kind)>(value); });
        return out;
    }

  private:
    // A reference, so the vector must outlive this object.
    const std::vector<Record>& records_;
};

}  // namespace admin_cli
