// --where: one comparison of a field with a value, checked against the field's kind.
#include "select/selection.hpp"

#include "core/ascii.hpp"
#include "core/civil_time.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <limits>

namespace admin_cli {
namespace {

// Used both for a wrong operator and for an unreadable value on a time field.
constexpr std::string_view kTimeValues =
    "a time takes < or > with a date (2024-01-31, 2024-01-31T08:00:00Z) or an "
    "age (90d; also s, m, h, w)";

// An age: digits and one unit.
std::optional<Duration> parse_age(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    constexpr std::array<std::pair<char, std::uint64_t>, 5> units = {
        {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86'400}, {'w', 604'800}}};
    const auto unit = std::ranges::find(units, text.back(), &std::pair<char, std::uint64_t>::first);
    if (unit == units.end()) return std::nullopt;
    const auto count = parse_digits<std::uint64_t>(text.substr(0, text.size() - 1));
    // "90d" becomes 90 * 86,400 = 7,776,000 seconds. The limit is divided rather than the count
    // multiplied, so a product too big for 64 bits is refused before it can wrap.
    if (!count || *count > std::numeric_limits<std::uint64_t>::max() / unit->second) return std::nullopt;
    return Duration{*count * unit->second, 0};
}

std::optional<unsigned> digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    return parse_digits<unsigned>(text.substr(at, count));
}

// "YYYY-MM-DD", midnight UTC, or "YYYY-MM-DDTHH:MM:SSZ"; not before the epoch.
std::optional<Duration> parse_date(std::string_view text) {
    // The length check comes first, so the fixed positions read below, up to text[19], exist.
    if (text.size() != 10 && text.size() != 20) return std::nullopt;
    const auto year = digits_at(text, 0, 4);
    const auto month = digits_at(text, 5, 2);
    const auto day = digits_at(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto days = days_since_epoch({static_cast<int>(*year), *month, *day});
    // "1970-01-02" is day 1, or 86,400 seconds; an earlier day would wrap in the unsigned count.
    if (!days || *days < 0) return std::nullopt;
    std::uint64_t seconds = static_cast<std::uint64_t>(*days) * 86'400;
    if (text.size() == 20) {
        const auto hour = digits_at(text, 11, 2);
        const auto minute = digits_at(text, 14, 2);
        const auto second = digits_at(text, 17, 2);
        // A second of 60 is refused, so leap seconds cannot be written.
        if (text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z' || !hour || !minute || !second ||
            *hour > 23 || *minute > 59 || *second > 59)
            return std::nullopt;
        seconds += *hour * 3600 + *minute * 60 + *second;
    }
    return Duration{seconds, 0};
}

std::optional<std::uint64_t> parse_flag(std::string_view text) {
    if (text == "true" || text == "1") return 1;
    if (text == "false" || text == "0") return 0;
    return std::nullopt;
}

// Shell globbing (*, ?, [...], a backslash quoting the next character). The C library reads
// C strings, so a value holding a NUL matches only a pattern equal to it.
bool glob_holds(const std::string& pattern, std::string_view value) {
    if (value.find('\0') != std::string_view::npos || pattern.find('\0') != std::string::npos) return pattern == value;
    // Without flags, '*' also matches '/' and a leading dot. An fnmatch error counts as no match.
    return fnmatch(pattern.c_str(), std::string{value}.c_str(), 0) == 0;
}

// Strict, so a stamp equal to the limit satisfies neither < nor >.
bool before(const Duration& a, const Duration& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
}

SelectError bad(SelectError::Kind kind, std::string_view text, std::string_view why) {
    return {kind, std::string{text}, std::string{why}};
}

}  // namespace

std::expected<Condition, SelectError> parse_condition(std::span<const FieldInfo> fields, std::string_view text) {
    // The first operator character splits the text, so the value may hold more of them: "name=a=b"
    // compares `name` with "a=b".
    const std::size_t at = text.find_first_of("=!<>");
    if (at == 0 || at == std::string_view::npos)
        return std::unexpected(bad(SelectError::Kind::MalformedCondition, text, {}));
    Condition condition;
    std::size_t value_at = at + 1;
    switch (text[at]) {
    case '=':
        condition.op = Condition::Op::Equal;
        break;
    case '<':
        condition.op = Condition::Op::Before;
        break;
    case '>':
        condition.op = Condition::Op::After;
        break;
    default:  // '!'
        if (at + 1 >= text.size() || text[at + 1] != '=')
            return std::unexpected(bad(SelectError::Kind::MalformedCondition, text, {}));
        condition.op = Condition::Op::NotEqual;
        value_at = at + 2;
    }
    auto field = find_field(fields, text.substr(0, at));
    if (!field) return std::unexpected(field.error());
    condition.field = *field;
    // An empty value is let through here; for text it is a pattern that matches only the empty
    // text.
    const std::string_view value = text.substr(value_at);
    const bool ordered = condition.op == Condition::Op::Before || condition.op == Condition::Op::After;
    // The kind decides which operators pass, and condition_holds relies on it: for text it treats
    // an operator other than Equal as NotEqual, for times one other than Before as After.
    switch (fields[*field].kind) {
    case FieldKind::Text:
    case FieldKind::TextList:
        if (ordered) return std::unexpected(bad(SelectError::Kind::BadComparison, text, "a name takes = or !="));
        condition.pattern = std::string{value};
        break;
    case FieldKind::Flag:
        if (ordered) return std::unexpected(bad(SelectError::Kind::BadComparison, text, "a flag takes = or !="));
        if (auto flag = parse_flag(value)) {
            condition.number = *flag;
        } else {
            return std::unexpected(bad(SelectError::Kind::BadValue, text, "a flag is true or false"));
        }
        break;
    case FieldKind::Number:
        if (auto number = parse_digits<std::uint64_t>(value)) {
            condition.number = *number;
        } else {
            return std::unexpected(bad(SelectError::Kind::BadValue, text, "expected a whole number"));
        }
        break;
    case FieldKind::Time:
        if (!ordered) return std::unexpected(bad(SelectError::Kind::BadComparison, text, kTimeValues));
        // The two forms cannot be confused: a date ends in a digit or 'Z', an age in a lowercase
        // unit letter. An age stays relative here and is turned into an instant by
        // condition_holds.
        if (auto date = parse_date(value)) {
            condition.at = *date;
        } else if (auto age = parse_age(value)) {
            condition.age = *age;
        } else {
            return std::unexpected(bad(SelectError::Kind::BadValue, text, kTimeValues));
        }
        break;
    }
    return condition;
}

// Tests one row's value against a condition from parse_condition. `kind` must be the one the
// condition was parsed for, as it decides which members of both are read. Passing one `now` for
// all rows keeps the limit of an age condition the same throughout.
bool condition_holds(const Condition& condition, const FieldValue& value, FieldKind kind, Duration now) {
    using Op = Condition::Op;
    switch (kind) {
    case FieldKind::Text:
        // Comparing the two booleans turns the match around for NotEqual.
        return glob_holds(condition.pattern, value.text) == (condition.op == Op::Equal);
    case FieldKind::TextList: {
        const bool member = std::ranges::any_of(
            value.items, [&](const std::string& item) { return glob_holds(condition.pattern, item); });
        // != holds only when no item matches, so it holds for an empty list.
        return member == (condition.op == Op::Equal);
    }
    case FieldKind::Flag:
    case FieldKind::Number:
        switch (condition.op) {
        case Op::Equal:
            return value.number == condition.number;
        case Op::NotEqual:
            return value.number != condition.number;
        case Op::Before:
            return value.number < condition.number;
        case Op::After:
            return value.number > condition.number;
        }
        return false;
    case FieldKind::Time: {
        // A missing time satisfies neither < nor >, so such a row drops out whichever way the test
        // points.
        if (value.absent) return false;
        // An age is the instant that long before now; one reaching before the epoch is the epoch.
        Duration at = condition.at;
        // With now at 10,000,000 seconds, "90d" gives 10,000,000 - 7,776,000 = 2,224,000, so <
        // picks stamps more than 90 days old. Comparing before subtracting keeps the unsigned
        // difference from wrapping.
        if (condition.age)
            at = condition.age->seconds > now.seconds ? Duration{}
                                                      : Duration{now.seconds - condition.age->seconds, now.nanoseconds};
        return condition.op == Op::Before ? before(value.time, at) : before(at, value.time);
    }
    }
    return false;
}

}  // namespace admin_cli
