/*
 * Checks how text given by a user is turned into a selection of columns, sort keys and conditions,
 * and how that selection picks and orders rows. Natural comparison is tested alone first, because
 * sorting by name relies on it. The later tests share one field table and five fixed users:
 * parse_selection resolves names against the table, selected_rows applies the result to the users,
 * and the logins that come back are compared in order. Times are measured from a fixed now, so
 * ages do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "select/natural_order.hpp"
#include "select/selection.hpp"

namespace admin_cli {
namespace {

TEST(NaturalOrder, DigitRunsCompareAsNumbers) {
    struct Case {
        std::string a, b;
        int expected;
    };
    // Equal numbers are settled by leading zeros, the longer run first: "a01" before "a1". Other
    // characters compare as unsigned bytes, so "B" precedes "a" and "é" follows "z". The last
    // left-hand value is 2 to the power 64, so digit runs cannot be compared by converting them to
    // a 64-bit integer.
    const Case cases[] = {
        {"team-2", "team-10", -1},
        {"team-10", "team-2", 1},
        {"a", "b", -1},
        {"a", "a", 0},
        {"a9", "a10b", -1},
        {"a01", "a1", -1},
        {"a1", "a01", 1},
        {"x", "x1", -1},
        {"2", "10", -1},
        {"B", "a", -1},
        {"é", "z", 1},
        {"v1.10", "v1.9", 1},
        {"007", "7", -1},
        {"", "0", -1},
        {"18446744073709551616", "9", 1},
    };
    for (const Case& c : cases) {
        // Only the sign of the result is compared, so the function may return any positive or
        // negative number.
        const int got = natural_compare(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
    }
}

struct User {
    std::string login;
    std::vector<std::string> groups;
    std::uint64_t active;
    bool hidden;
    Duration last_login;
};

// A position in this table is the field index used by value() and by the parsed columns, so the
// order here and the switch in Users::value must change together.
constexpr FieldInfo kFields[] = {{"login", FieldKind::Text},
                                 {"groups", FieldKind::TextList},
                                 {"active", FieldKind::Number},
                                 {"hidden", FieldKind::Flag},
                                 {"last_login", FieldKind::Time}};

class Users final : public RecordRows {
  public:
    explicit Users(std::vector<User> users) : users_(std::move(users)) {}
    std::span<const FieldInfo> fields() const override { return kFields; }
    std::size_t size() const override { return users_.size(); }
    // Fills just the member that fits the field's kind. The row is not range-checked and must be
    // below size().
    FieldValue value(std::size_t row, std::size_t field) const override {
        const User& u = users_[row];
        FieldValue v;
        switch (field) {
        case 0:
            v.text = u.login;
            break;
        case 1:
            v.items = u.groups;
            break;
        case 2:
            v.number = u.active;
            break;
        case 3:
            // A flag travels in the number member as 1 or 0.
            v.number = u.hidden ? 1 : 0;
            break;
        default:
            v.time = u.last_login;
        }
        return v;
    }

  private:
    std::vector<User> users_;
};

constexpr std::uint64_t kDay = 86'400;
constexpr Duration kNow{1'700'000'000, 0};

// The order matters, since ties and unsorted selections keep it. Team-3 logged in exactly 90 days
// before now and ci-[x] one second earlier, to test both sides of that limit; team-2 has the zero
// time. The brackets and the star in the last user are literal characters that also mean something
// in a glob.
const Users kUsers{{
    {"team-10", {"ops"}, 1, false, {kNow.seconds - 100 * kDay, 0}},
    {"team-2", {"dev", "ops"}, 0, true, {}},
    {"ci-bot", {}, 2, false, {kNow.seconds - 10 * kDay, 0}},
    {"Team-3", {"dev"}, 1, false, {kNow.seconds - 90 * kDay, 0}},
    {"ci-[x]", {"o*s"}, 1, true, {kNow.seconds - 90 * kDay - 1, 0}},
}};

// Parses, selects and returns the logins in result order. A parse error is recorded as a test
// failure and gives an empty list, so the calling test carries on.
std::vector<std::string> logins(const std::vector<std::string>& sort_by, const std::vector<std::string>& where) {
    auto selection = parse_selection(kFields, std::nullopt, sort_by, where);
    EXPECT_TRUE(selection.has_value()) << (selection ? "" : select_error_text(selection.error()));
    if (!selection) return {};
    std::vector<std::string> out;
    for (std::size_t row : selected_rows(kUsers, *selection, kNow)) out.emplace_back(kUsers.value(row, 0).text);
    return out;
}

using Names = std::vector<std::string>;

TEST(Selection, SortsNaturallyDescendingAndStably) {
    EXPECT_EQ(logins({}, {}), (Names{"team-10", "team-2", "ci-bot", "Team-3", "ci-[x]"}));
    // Upper case sorts before lower case, and '[' before 'b', so ci-[x] precedes ci-bot.
    EXPECT_EQ(logins({"login"}, {}), (Names{"Team-3", "ci-[x]", "ci-bot", "team-2", "team-10"}));
    EXPECT_EQ(logins({"-login"}, {}), (Names{"team-10", "team-2", "ci-bot", "ci-[x]", "Team-3"}));
    // Ties keep the order received; a second key breaks them.
    EXPECT_EQ(logins({"active"}, {}), (Names{"team-2", "team-10", "Team-3", "ci-[x]", "ci-bot"}));
    // Descending order is not the ascending list reversed: the three users with active 1 stay in
    // the order received.
    EXPECT_EQ(logins({"-active"}, {}), (Names{"ci-bot", "team-10", "Team-3", "ci-[x]", "team-2"}));
    EXPECT_EQ(logins({"active", "-login"}, {}), (Names{"team-2", "team-10", "ci-[x]", "Team-3", "ci-bot"}));
    EXPECT_EQ(logins({"last_login"}, {}), (Names{"team-2", "team-10", "ci-[x]", "Team-3", "ci-bot"}));
    // An empty list comes first, and {dev} before the longer {dev, ops}.
    EXPECT_EQ(logins({"groups"}, {}), (Names{"ci-bot", "Team-3", "team-2", "ci-[x]", "team-10"}));
    EXPECT_EQ(logins({"hidden", "login"}, {}), (Names{"Team-3", "ci-bot", "team-10", "ci-[x]", "team-2"}));
}

TEST(Selection, ConditionsAllHold) {
    struct Case {
        std::vector<std::string> where;
        Names expected;
    };
    // A pattern must match the whole name: "?eam-?" takes team-2 but not team-10. For groups, =
    // needs one matching member and != needs none, so team-2 fails "groups!=ops" despite also
    // being in dev, and ci-bot passes with no groups at all. "groups=" does not match an empty
    // list. An age reaching back beyond the zero time, as in the 99999999999d case, matches
    // nobody, not even team-2.
    const Case cases[] = {
        {{"login=team-2"}, {"team-2"}},
        {{"login!=team-2"}, {"team-10", "ci-bot", "Team-3", "ci-[x]"}},
        {{"login=team-*"}, {"team-10", "team-2"}},
        {{"login=?eam-?"}, {"team-2", "Team-3"}},
        {{"login=ci-\\[x]"}, {"ci-[x]"}},
        {{"groups=ops"}, {"team-10", "team-2"}},  // membership, not a glob over "o*s" the other way
        {{"groups=o*"}, {"team-10", "team-2", "ci-[x]"}},
        {{"groups!=ops"}, {"ci-bot", "Team-3", "ci-[x]"}},
        {{"groups="}, {}},
        {{"active=1"}, {"team-10", "Team-3", "ci-[x]"}},
        {{"active>0", "active<2"}, {"team-10", "Team-3", "ci-[x]"}},
        {{"hidden=true"}, {"team-2", "ci-[x]"}},
        {{"hidden=0"}, {"team-10", "ci-bot", "Team-3"}},
        // An age counts back from now: exactly 90 days back is not more than 90 days back.
        {{"last_login<90d"}, {"team-10", "team-2", "ci-[x]"}},
        {{"last_login>90d"}, {"ci-bot"}},
        {{"last_login<2w"}, {"team-10", "team-2", "Team-3", "ci-[x]"}},
        {{"last_login>1970-01-02"}, {"team-10", "ci-bot", "Team-3", "ci-[x]"}},
        {{"last_login<2023-11-14T22:13:20Z", "last_login>2023-01-01"}, {"team-10", "ci-bot", "Team-3", "ci-[x]"}},
        {{"last_login<99999999999d"}, {}},
        {{"login=ci-*", "groups=o*"}, {"ci-[x]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(logins({}, c.where), c.expected) << c.where.front();
}

TEST(Selection, ATimeTheRecordLacksMeetsNoComparison) {
    FieldValue absent;
    // The time member keeps its default here, so only this flag can make the comparisons fail.
    absent.absent = true;
    for (const char* text : {"last_login<90d", "last_login>90d", "last_login<2100-01-01", "last_login>1970-01-02"}) {
        const auto condition = parse_condition(kFields, text);
        ASSERT_TRUE(condition.has_value()) << text;
        EXPECT_FALSE(condition_holds(*condition, absent, FieldKind::Time, kNow)) << text;
        // Present, the zero time or now meets each of them.
        FieldValue now;
        now.time = kNow;
        // The < conditions hold for the zero time and the > conditions for now. This shows that
        // the refusal above came from the absent flag and not from a condition nothing can meet.
        EXPECT_TRUE(condition_holds(*condition, FieldValue{}, FieldKind::Time, kNow) ||
                    condition_holds(*condition, now, FieldKind::Time, kNow))
            << text;
    }
}

TEST(Selection, RefusesUnknownFieldsAndMalformedExpressions) {
    using Kind = SelectError::Kind;
    struct Case {
        // No value means no column list was given, which is accepted; an empty string is a list
        // with an empty name and is refused.
        std::optional<std::string> columns;
        std::vector<std::string> sort_by, where;
        SelectError expected;
        // Left empty where the wording of the message is not checked.
        std::string text;
    };
    // The subject is the bare name for an unknown field, with the leading minus of a sort key
    // removed, but the whole expression for other errors. Dates must exist and not precede 1970,
    // so February 30 and 1969-12-31 are refused, as is hour 24. An age needs a known unit, and its
    // number must fit: the last one exceeds 64 bits.
    const Case cases[] = {
        {"login,grops",
         {},
         {},
         {Kind::UnknownField, "grops", "groups"},
         "unknown field 'grops'; did you mean 'groups'?"},
        {"login,,groups", {}, {}, {Kind::EmptyField, "login,,groups", ""}, "empty field name in 'login,,groups'"},
        {"", {}, {}, {Kind::EmptyField, "", ""}, "empty field name in ''"},
        {"last",
         {},
         {},
         {Kind::UnknownField, "last", "last_login"},
         "unknown field 'last'; did you mean 'last_login'?"},
        {std::nullopt, {"-"}, {}, {Kind::EmptyField, "-", ""}, "empty field name in '-'"},
        {std::nullopt, {"-nope"}, {}, {Kind::UnknownField, "nope", ""}, "unknown field 'nope'"},
        {std::nullopt,
         {},
         {"login"},
         {Kind::MalformedCondition, "login", ""},
         "malformed condition 'login': expected FIELD=VALUE, FIELD!=VALUE, FIELD<WHEN or FIELD>WHEN"},
        {std::nullopt, {}, {"=x"}, {Kind::MalformedCondition, "=x", ""}, ""},
        {std::nullopt, {}, {"login!x"}, {Kind::MalformedCondition, "login!x", ""}, ""},
        {std::nullopt, {}, {"logn=x"}, {Kind::UnknownField, "logn", "login"}, ""},
        {std::nullopt, {}, {"login<x"}, {Kind::BadComparison, "login<x", "a name takes = or !="}, ""},
        {std::nullopt, {}, {"hidden=yes"}, {Kind::BadValue, "hidden=yes", "a flag is true or false"}, ""},
        {std::nullopt, {}, {"active=-1"}, {Kind::BadValue, "active=-1", "expected a whole number"}, ""},
        {std::nullopt, {}, {"last_login=2024-01-01"}, {Kind::BadComparison, "last_login=2024-01-01", ""}, ""},
        {std::nullopt, {}, {"last_login<90"}, {Kind::BadValue, "last_login<90", ""}, ""},
        {std::nullopt, {}, {"last_login<90y"}, {Kind::BadValue, "last_login<90y", ""}, ""},
        {std::nullopt, {}, {"last_login<2024-02-30"}, {Kind::BadValue, "last_login<2024-02-30", ""}, ""},
        {std::nullopt, {}, {"last_login<1969-12-31"}, {Kind::BadValue, "last_login<1969-12-31", ""}, ""},
        {std::nullopt,
         {},
         {"last_login<2024-01-01T24:00:00Z"},
         {Kind::BadValue, "last_login<2024-01-01T24:00:00Z", ""},
         ""},
        {std::nullopt,
         {},
         {"last_login<99999999999999999999d"},
         {Kind::BadValue, "last_login<99999999999999999999d", ""},
         ""},
    };
    for (const Case& c : cases) {
        auto selection = parse_selection(kFields, c.columns, c.sort_by, c.where);
        ASSERT_FALSE(selection.has_value()) << c.expected.subject;
        EXPECT_EQ(selection.error().kind, c.expected.kind) << c.expected.subject;
        EXPECT_EQ(selection.error().subject, c.expected.subject);
        if (c.expected.kind == Kind::UnknownField) {
            // An empty expected suggestion means that no field name was close enough, as for
            // "nope".
            EXPECT_EQ(selection.error().suggestion, c.expected.suggestion);
        }
        if (!c.text.empty()) {
            EXPECT_EQ(select_error_text(selection.error()), c.text);
        }
    }
}

TEST(Selection, ColumnsKeepTheOrderGiven) {
    auto selection = parse_selection(kFields, "last_login,login,groups", {}, {});
    ASSERT_TRUE(selection.has_value());
    // Columns are stored as positions in kFields: last_login is 4, login 0 and groups 1.
    EXPECT_EQ(selection->columns, (std::vector<std::size_t>{4, 0, 1}));
}

}  // namespace
}  // namespace admin_cli
