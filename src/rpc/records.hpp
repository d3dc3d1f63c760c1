#pragma once
// The result records of the admin methods, each declared once: its members, and per member the
// JSON name, the kind of value (which fixes how it is read from a reply, how --json writes it
// and what its table cell shows) and, when the record's table shows it, the column. The build
// checks that each record's field list names every member once.

#include "core/member_count.hpp"
#include "core/duration.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace admin_cli {

enum class UserKind { Reg, Svc };

struct UserInfo {
    std::string login;
    std::uint8_t active = 0;
    UserKind kind = UserKind::Reg;
    Duration created;  // since 1970-01-01T00:00:00Z, as every time stamp here
    Duration last_login;
    std::vector<std::string> groups;
    friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

struct GroupInfo {
    std::string name;
    std::vector<std::string> users;
    friend bool operator==(const GroupInfo&, const GroupInfo&) = default;
};

struct AdminAppView {
    std::string name;
    std::string display_name;
    bool has_icon = false;
    bool allow_tokens = false;
    std::string url;
    std::vector<std::string> hosts;
    std::vector<std::string> allow_groups;
    bool hidden = false;
    friend bool operator==(const AdminAppView&, const AdminAppView&) = default;
};

struct TokenInfo {
    std::string token;
    std::uint64_t exp = 0;  // whole seconds since the epoch
    friend bool operator==(const TokenInfo&, const TokenInfo&) = default;
};

struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
};

// The kinds of member value. Each names its C++ type; readers, writers and cells are chosen by
// kind.
namespace member_kind {
struct Text {  // a JSON string; the cell shows it
    using Type = std::string;
};
struct TextList {  // an array of strings; the cell joins them with ","
    using Type = std::vector<std::string>;
};
struct Flag {  // a JSON boolean; the cell shows "Y" when true
    using Type = bool;
};
struct Byte {  // an integer from 0 to 255, written as an integer; the cell shows "Y" when not 0
    using Type = std::uint8_t;
};
struct Count {  // a non-negative 64-bit integer
    using Type = std::uint64_t;
};
struct UserKind {  // "reg" or "svc"
    using Type = admin_cli::UserKind;
};
struct Stamp {  // a time stamp in any accepted form, written as integer nanoseconds; the cell
                // shows local time
    using Type = Duration;
};
struct MaybeStamp {  // a time stamp a record may lack: null in JSON, an empty cell
    using Type = std::optional<Duration>;
};
}  // namespace member_kind

// Where a member appears in its record's table: the column's position (1 is leftmost) and its
// header; position 0 keeps the member out of the table. `zero`, when set, is what the table shows
// for a zero time stamp instead of the epoch ("never" for a last login).
struct Column {
    constexpr Column() = default;
    constexpr Column(int position_, std::string_view header_, std::string_view zero_ = {})
        : position(position_), header(header_), zero(zero_) {}
    int position = 0;
    std::string_view header;
    std::string_view zero;
};

template <class Record, class MemberKind>
struct Field {
    using member_kind = MemberKind;
    std::string_view name;
    typename MemberKind::Type Record::*member;
    Column column;
};

template <class MemberKind, class Record>
constexpr Field<Record, MemberKind> field(std::string_view name, typename MemberKind::Type Record::*member,
                                          Column column = {}) {
    return {name, member, column};
}

// Members in declaration order, which is also the order --json writes them in.
template <class Record>
inline constexpr auto record_fields = nullptr;

namespace mk = member_kind;

template <>
inline constexpr auto record_fields<UserInfo> = std::tuple{
    field<mk::Text>("login", &UserInfo::login, {1, "User"}),
    field<mk::Byte>("active", &UserInfo::active, {2, "Act"}),
    field<mk::UserKind>("kind", &UserInfo::kind, {3, "Kind"}),
    field<mk::Stamp>("created", &UserInfo::created, {5, "Created"}),
    field<mk::Stamp>("last_login", &UserInfo::last_login, {6, "Last Login"}),
    field<mk::TextList>("groups", &UserInfo::groups, {4, "Groups"}),
};

template <>
inline constexpr auto record_fields<GroupInfo> = std::tuple{
    field<mk::Text>("name", &GroupInfo::name, {1, "Group"}),
    field<mk::TextList>("users", &GroupInfo::users, {2, "Users"}),
};

template <>
inline constexpr auto record_fields<AdminAppView> = std::tuple{
    field<mk::Text>("name", &AdminAppView::name, {1, "Name"}),
    field<mk::Text>("display_name", &AdminAppView::display_name),
    field<mk::Flag>("has_icon", &AdminAppView::has_icon),
    field<mk::Flag>("allow_tokens", &AdminAppView::allow_tokens, {2, "Tok"}),
    field<mk::Text>("url", &AdminAppView::url, {3, "Url"}),
    field<mk::TextList>("hosts", &AdminAppView::hosts, {4, "Hosts"}),
    field<mk::TextList>("allow_groups", &AdminAppView::allow_groups, {5, "Groups"}),
    field<mk::Flag>("hidden", &AdminAppView::hidden, {6, "Hidden"}),
};

template <>
inline constexpr auto record_fields<TokenInfo> = std::tuple{
    field<mk::Text>("token", &TokenInfo::token),
    field<mk::Count>("exp", &TokenInfo::exp),
};

// The field that names a record, which `-o name` writes: the first declared unless the record
// names another.
template <class Record>
inline constexpr std::size_t kNameField = 0;

template <class Record>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(record_fields<Record>)>>;

// Calls `visit(field)` for field number `index` of Record.
template <class Record, std::size_t I = 0, class Visit>
constexpr void visit_field(std::size_t index, Visit&& visit) {
    if constexpr (I < field_count<Record>) {
        if (index == I) {
            visit(std::get<I>(record_fields<Record>));
        } else {
            visit_field<Record, I + 1>(index, visit);
        }
    }
}

// Calls `visit(field)` for each field of Record in declaration order.
template <class Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... fields) { (visit(fields), ...); }, record_fields<Record>);
}

template <class FieldA, class FieldB>
constexpr bool same_member(const FieldA& a, const FieldB& b) {
    if constexpr (std::is_same_v<decltype(a.member), decltype(b.member)>) {
        return a.member == b.member;
    } else {
        return false;
    }
}

// Whether Record's fields name each of its members exactly once: as many fields as members, and
// each field's member named by that field alone.
template <class Record>
constexpr bool fields_cover_members() {
    std::size_t same_pairs = 0;
    for_each_field<Record>([&](const auto& a) {
        for_each_field<Record>([&](const auto& b) { same_pairs += same_member(a, b) ? 1 : 0; });
    });
    return field_count<Record> == member_count<Record> && same_pairs == field_count<Record>;
}

static_assert(fields_cover_members<UserInfo>());
static_assert(fields_cover_members<GroupInfo>());
static_assert(fields_cover_members<AdminAppView>());
static_assert(fields_cover_members<TokenInfo>());

}  // namespace admin_cli
