// Who reaches which application through which group.
#include "review/access.hpp"

#include "review_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace admin_cli {
namespace {

using namespace review_fixture;
using Triple = std::tuple<std::string, std::string, std::string>;

// Reduces rows to the three values that identify an access, so that the expected lists stay short.
std::vector<Triple> triples(const std::vector<AccessRow>& rows) {
    std::vector<Triple> out;
    for (const AccessRow& row : rows) out.emplace_back(row.user, row.app, row.group);
    return out;
}

// The lists are unsorted and hold loose ends on purpose: ghost is no listed user, missing is no
// group, ci allows ops twice, closed allows nobody, idle has no members and dave is in no group.
const Lists kLists{
    {user("carol"), user("alice"), user("bob", UserKind::Svc), user("dave")},
    {{"ops", {"alice", "bob", "ghost"}}, {"dev", {"alice", "carol"}}, {"idle", {}}},
    {app("wiki", {"ops", "dev", "missing"}, {"wiki.test"}), app("ci", {"ops", "ops"}, {"ci.test"}), app("closed", {})},
};

TEST(AccessRows, OneRowPerUserAppAndGrantingGroup) {
    // A filter holds patterns for users, apps and groups and then the switch for all users; an
    // empty pattern list lets everything through. With all users on, dave gets a row with empty
    // app and group, but not once an app filter is set, since an empty row would say nothing about
    // that app.
    const struct {
        const char* name;
        AccessFilter filter;
        std::vector<Triple> expected;
    } cases[] = {
        {"all, sorted; a user in two granting groups has two rows; repeats and ghosts grant nothing",
         {},
         {{"alice", "ci", "ops"},
          {"alice", "wiki", "dev"},
          {"alice", "wiki", "ops"},
          {"bob", "ci", "ops"},
          {"bob", "wiki", "ops"},
          {"carol", "wiki", "dev"}}},
        {"--user",
         {{"a*", "car?l"}, {}, {}, false},
         {{"alice", "ci", "ops"}, {"alice", "wiki", "dev"}, {"alice", "wiki", "ops"}, {"carol", "wiki", "dev"}}},
        {"--app by host", {{}, {"ci.*"}, {}, false}, {{"alice", "ci", "ops"}, {"bob", "ci", "ops"}}},
        {"--group", {{}, {}, {"dev"}, false}, {{"alice", "wiki", "dev"}, {"carol", "wiki", "dev"}}},
        {"--all-users adds who reaches nothing",
         {{"d*", "carol"}, {}, {}, true},
         {{"carol", "wiki", "dev"}, {"dave", "", ""}}},
        {"--all-users under --app lists no empty row",
         {{}, {"wiki"}, {}, true},
         {{"alice", "wiki", "dev"}, {"alice", "wiki", "ops"}, {"bob", "wiki", "ops"}, {"carol", "wiki", "dev"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(triples(access_rows(kLists.view(), c.filter)), c.expected) << c.name;
}

TEST(AccessRows, CarryTheUserAndTheApp) {
    const auto rows = access_rows(kLists.view(), {{"bob"}, {"ci"}, {}, false});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (AccessRow{"bob", UserKind::Svc, 1, {1'000, 0}, "ci", {"ci.test"}, "ops"}));
}

TEST(AccessRows, ByAppCountsRowsUsersAndGroups) {
    // A group of rows is given as a start index and a count, so its rows must be adjacent. Sorted
    // by user, the rows of ci lie apart at 0 and 3. The rows without an app come last, although an
    // empty name would sort first, and their empty group counts as one.
    auto rows = access_rows(kLists.view(), {{}, {}, {}, true});
    const auto apps = group_by_app(rows);
    ASSERT_EQ(apps.size(), 3u);
    const std::tuple<std::string, std::size_t, std::size_t, std::size_t, std::size_t> expected[] = {
        {"ci", 0, 2, 2, 1}, {"wiki", 2, 4, 3, 2}, {"", 6, 1, 1, 1}};
    for (std::size_t i = 0; i < apps.size(); ++i)
        EXPECT_EQ(std::tie(apps[i].app, apps[i].first, apps[i].rows, apps[i].users, apps[i].groups), expected[i]);
    EXPECT_EQ(rows[6].user, "dave");
}

TEST(AccessMatrix, AppsByAllowedExistingGroupsWithMemberCounts) {
    // Columns are groups that exist and that some app allows, which drops idle and missing. Each
    // entry of allowed holds indexes into groups, so {1} for ci means ops, listed once despite the
    // repeat. The 3 members of ops include ghost, because the group's own list is counted.
    const AccessMatrix matrix = access_matrix(kLists.view());
    EXPECT_EQ(matrix.apps, (std::vector<std::string>{"ci", "closed", "wiki"}));
    EXPECT_EQ(matrix.groups, (std::vector<std::string>{"dev", "ops"}));
    EXPECT_EQ(matrix.members, (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(matrix.allowed, (std::vector<std::vector<std::size_t>>{{1}, {}, {0, 1}}));
}

}  // namespace
}  // namespace admin_cli
