// The gateway's lists as a plan may trust them: a name listed twice is refused with both
// entries; members that are not users are known by group.
#include "state/live_checks.hpp"

#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace admin_cli {
namespace {

UserInfo user(std::string login, UserKind kind) {
    return {std::move(login), 1, kind, {}, {}, {}};
}

TEST(LiveChecks, ANameListedTwiceIsRefusedWithBothEntries) {
    // An entry of `twice` reads: whether it is a group, the name, the two positions counted from
    // 1, and the kinds of the two entries. Groups have no kind, so both kinds are `Reg` for them.
    // Users come before groups, and an empty name is reported like any other.
    const struct {
        LiveState live;
        // Empty when the lists are to be accepted.
        std::vector<ListedTwice> twice;
    } cases[] = {
        {{{user("alice", UserKind::Reg), user("bob", UserKind::Svc)}, {{"ops", {"alice"}}, {"dev", {}}}, {}}, {}},
        {{{user("alice", UserKind::Reg), user("bob", UserKind::Reg), user("alice", UserKind::Svc)}, {}, {}},
         {{false, "alice", 1, 3, UserKind::Reg, UserKind::Svc}}},
        {{{user("ci", UserKind::Svc), user("ci", UserKind::Svc), user("ci", UserKind::Reg)}, {}, {}},
         {{false, "ci", 1, 2, UserKind::Svc, UserKind::Svc}}},  // each name once
        {{{user("a", UserKind::Reg)}, {{"ops", {}}, {"dev", {}}, {"ops", {"a"}}}, {}},
         {{true, "ops", 1, 3, UserKind::Reg, UserKind::Reg}}},
        {{{user("", UserKind::Svc), user("", UserKind::Reg)}, {{"", {}}, {"", {}}}, {}},
         {{false, "", 1, 2, UserKind::Svc, UserKind::Reg}, {true, "", 1, 2, UserKind::Reg, UserKind::Reg}}},
        // Look-alikes are different names: the gateway may hold both.
        {{{user("caf\xc3\xa9", UserKind::Reg), user("cafe\xcc\x81", UserKind::Reg)}, {}, {}}, {}},
    };
    for (const auto& c : cases) {
        try {
            check_live_lists(c.live);
            // Reached when nothing was thrown, so a case that expects a duplicate fails here
            // instead of passing silently.
            EXPECT_TRUE(c.twice.empty());
        } catch (const LiveListsRefused& refused) {
            EXPECT_EQ(refused.listed_twice(), c.twice);
            EXPECT_EQ(refused.kind(), ErrorKind::InvalidData);
        }
    }
}

TEST(LiveChecks, TheReportNamesBothEntries) {
    // The two pairs interleave, which shows that the entries need not be neighbours: `alice` is at
    // 1 and 3, the other name at 2 and 4.
    const LiveState live{{user("alice", UserKind::Reg), user("cafe\xcc\x81", UserKind::Svc),
                          user("alice", UserKind::Svc), user("cafe\xcc\x81", UserKind::Svc)},
                         {{"ops", {}}, {"ops", {}}},
                         {}};
    // The combining accent is spelled out as an escape, since on screen the name could pass for
    // its precomposed twin. `failure_of` then doubles the backslash.
    EXPECT_EQ(failure_of([&] { check_live_lists(live); }),
              "InvalidData(\"the gateway lists a name twice, so no plan can tell which entry it acts on: user "
              "`alice` (entry 1, a regular user, and entry 3, a service user, of the user list); user "
              "`cafe\\\\u{301}` (entry 2, a service user, and entry 4, a service user, of the user list); group "
              "`ops` (entries 1 and 2 of the group list); repair the accounts on the gateway, then plan again\")");
}

TEST(LiveChecks, StrayMembersAreKnownByGroup) {
    const LiveState live{{user("alice", UserKind::Reg)}, {{"ops", {"alice", "ghost"}}, {"dev", {"alice"}}}, {}};
    // `ghost` is a member of `ops` but no user, so it is stray there and nowhere else.
    const StrayMembers stray{live};
    EXPECT_TRUE(stray.contains("ops", "ghost"));
    EXPECT_FALSE(stray.contains("dev", "ghost"));
    EXPECT_FALSE(stray.contains("ops", "alice"));
    // Joined without a separator, `op` + `sghost` and `ops` + `ghost` are the same text; the
    // lookup must keep group and name apart.
    EXPECT_FALSE(stray.contains("op", "sghost"));
}

}  // namespace
}  // namespace admin_cli
