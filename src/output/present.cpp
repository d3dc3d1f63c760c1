#include "output/present.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <type_traits>

#include "core/error.hpp"
#include "core/terminal_text.hpp"
#include "output/json_form.hpp"
#include "output/record_text.hpp"
#include "output/table.hpp"
#include "output/time_text.hpp"

namespace admin_cli {
namespace {

// The members a record's table shows, as field indices in column order. The declarations must
// number their columns 1, 2, 3... without gaps or repeats.
template <class Record>
constexpr auto column_fields() {
    constexpr std::size_t shown = [] {
        std::size_t count = 0;
        for_each_field<Record>([&](const auto& field) { count += field.column.position > 0 ? 1 : 0; });
        return count;
    }();
    std::array<std::size_t, shown> order{};
    std::array<bool, shown> filled{};
    std::size_t index = 0;
    for_each_field<Record>([&](const auto& field) {
        const int position = field.column.position;
        if (position > 0) {
            if (static_cast<std::size_t>(position) > shown || filled[position - 1]) throw "columns must be 1..N";
            order[position - 1] = index;
            filled[position - 1] = true;
        }
        ++index;
    });
    return order;
}

template <class Record>
inline constexpr auto kColumnFields = column_fields<Record>();

template <class Record>
constexpr auto column_headers() {
    std::array<std::string_view, kColumnFields<Record>.size()> headers{};
    for (std::size_t column = 0; column < headers.size(); ++column) {
        visit_field<Record>(kColumnFields<Record>[column],
                            [&](const auto& field) { headers[column] = field.column.header; });
    }
    return headers;
}

void append_decimal(std::string& out, std::uint64_t value) {
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// A time stamp without a local date still deserves its row: the raw seconds are shown as
// "@<seconds>", the form `date -d` reads back.
void append_table_time(std::string& out, const Duration& stamp) {
    char text[kMaxTimeTextLength];
    if (auto length = write_local_time_text(stamp.seconds, text)) {
        out.append(text, *length);
        return;
    }
    out += '@';
    append_decimal(out, stamp.seconds);
}

// One member's cell text, by the kind its declaration gives.
template <class MemberKind, class Value>
void append_cell(std::string& out, const Value& value) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        out += value;
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        for (std::size_t index = 0; index < value.size(); ++index) {
            if (index > 0) out += ',';
            out += value[index];
        }
    } else if constexpr (std::is_same_v<MemberKind, mk::Flag> || std::is_same_v<MemberKind, mk::Byte>) {
        if (value) out += 'Y';
    } else if constexpr (std::is_same_v<MemberKind, mk::UserKind>) {
        out += user_kind_text(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::Stamp>) {
        append_table_time(out, value);
    } else {
        static_assert(std::is_same_v<MemberKind, mk::Count>);
        append_decimal(out, value);
    }
}

// About how many bytes a member's cell takes, to size the table's buffer once.
template <class MemberKind, class Value>
std::size_t cell_size(const Value& value) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        return value.size();
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        std::size_t size = value.size();
        for (const auto& item : value) size += item.size();
        return size;
    } else if constexpr (std::is_same_v<MemberKind, mk::Stamp>) {
        return kMaxTimeTextLength;
    } else {
        return 3;
    }
}

template <class Record>
std::size_t table_text_size(const std::vector<Record>& records) {
    std::size_t size = 0;
    for (const auto& record : records) {
        for (std::size_t field_index : kColumnFields<Record>) {
            visit_field<Record>(field_index, [&](const auto& field) {
                using MemberKind = typename std::remove_cvref_t<decltype(field)>::member_kind;
                size += cell_size<MemberKind>(record.*field.member);
            });
        }
    }
    return size;
}

template <class Record>
std::string table_text(const std::vector<Record>& records) {
    static constexpr auto headers = column_headers<Record>();
    TableBuilder table{headers, records.size(), table_text_size(records) + 64};
    for (const auto& record : records) {
        for (std::size_t field_index : kColumnFields<Record>) {
            visit_field<Record>(field_index, [&](const auto& field) {
                using MemberKind = typename std::remove_cvref_t<decltype(field)>::member_kind;
                append_cell<MemberKind>(table.cell_text(), record.*field.member);
            });
            table.close_cell();
        }
    }
    return table.render();
}

}  // namespace

std::string present_nothing(bool json, bool silent) {
    if (silent) return {};
    return json ? "null\n" : "OK\n";
}

std::string present_apps(const std::vector<AdminAppView>& apps, bool json) {
    return json ? json_text(apps) : table_text(apps);
}

std::string present_groups(const std::vector<GroupInfo>& groups, bool json) {
    return json ? json_text(groups) : table_text(groups);
}

std::string present_users(const std::vector<UserInfo>& users, bool json) {
    return json ? json_text(users) : table_text(users);
}

std::string present_token(const TokenInfo& token, bool json) {
    if (json) return json_text(token);
    const auto expires = local_time_text(token.exp);
    if (!expires) {
        throw CoreError::failed("Invalid expiration time: " + std::string{failure_reason(expires.error())});
    }
    const std::string rule(31, '-');
    // A real token is plain text; anything in it that could drive the terminal shows escaped.
    return "Token\n" + rule + '\n' + terminal_safe_text(token.token) + '\n' + rule + "\nExpires: " + *expires + '\n';
}

}  // namespace admin_cli
