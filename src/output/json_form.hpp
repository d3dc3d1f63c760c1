#pragma once
// The JSON forms of the result records, written straight from the records: members in
// declaration order (or the order --columns gives), pretty with two spaces of indentation per
// level for json, one compact record per line for jsonl.

#include <string>
#include <type_traits>
#include <vector>

#include "output/json_writer.hpp"
#include "output/record_layout.hpp"
#include "output/record_text.hpp"
#include "rpc/records.hpp"

namespace admin_cli {

// Integer nanoseconds; throws CoreError (InvalidData) when they do not fit 64 bits, since
// scripts read JSON and a wrapped or clamped number would mislead them.
std::uint64_t total_nanoseconds(const Duration& stamp);

template <class MemberKind, class Value>
void write_json_value(JsonWriter& writer, const Value& value) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        writer.text(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        writer.text_list(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::Flag>) {
        writer.boolean(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::Byte> || std::is_same_v<MemberKind, mk::Count>) {
        writer.number(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::UserKind>) {
        writer.text(user_kind_text(value));
    } else if constexpr (std::is_same_v<MemberKind, mk::MaybeStamp>) {
        if (value) {
            writer.number(total_nanoseconds(*value));
        } else {
            writer.literal("null");
        }
    } else {
        static_assert(std::is_same_v<MemberKind, mk::Stamp>);
        writer.number(total_nanoseconds(value));
    }
}

template <class Record>
void write_json_record(JsonWriter& writer, const Record& record, std::span<const std::size_t> fields) {
    writer.open('{');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        visit_field<Record>(fields[i], [&](const auto& field) {
            using MemberKind = typename std::remove_cvref_t<decltype(field)>::member_kind;
            writer.member(i, field.name);
            write_json_value<MemberKind>(writer, record.*field.member);
        });
    }
    writer.close('}');
}

// The layout's records as a JSON array at the writer's place ("[]" when there are none).
template <class Record>
void write_json_records(JsonWriter& writer, const std::vector<Record>& records, const RecordLayout& layout) {
    if (layout.rows.empty()) {
        writer.literal("[]");
        return;
    }
    writer.open('[');
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        writer.next_item(i);
        write_json_record(writer, records[layout.rows[i]], layout.fields);
    }
    writer.close(']');
}

// A pretty JSON array of the layout's records.
template <class Record>
std::string json_list_text(const std::vector<Record>& records, const RecordLayout& layout) {
    // Most lists fit a first guess of a few hundred bytes per record.
    JsonWriter writer{layout.rows.size() * 256 + 16, false};
    write_json_records(writer, records, layout);
    return std::move(writer).finish();
}

// One compact JSON object per record and line; nothing for no records.
template <class Record>
std::string json_lines_text(const std::vector<Record>& records, const RecordLayout& layout) {
    if (layout.rows.empty()) return {};
    JsonWriter writer{layout.rows.size() * 160, true};
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        if (i > 0) writer.end_line();
        write_json_record(writer, records[layout.rows[i]], layout.fields);
    }
    return std::move(writer).finish();
}

// Each returns the whole text, ending in a line feed. Throws CoreError (InvalidData) when a
// time stamp's nanosecond count does not fit 64 bits or a text is not UTF-8.
std::string json_text(const std::vector<AdminAppView>& apps);
std::string json_text(const std::vector<GroupInfo>& groups);
std::string json_text(const std::vector<UserInfo>& users);
std::string json_text(const TokenInfo& token);

}  // namespace admin_cli
