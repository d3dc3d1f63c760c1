// A saved plan's actions against the live state at apply: each that a fresh plan would never
// make is refused with its reason.
#include "state/action_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace admin_cli {
namespace {

// `new` and `ci` are missing here but listed in `kScope`, so their creation can be accepted while
// any other use of them fails for not existing.
LiveState live() {
    LiveState state;
    state.users = {{"alice", 1, UserKind::Reg, {}, {}, {}}, {"bot", 1, UserKind::Svc, {}, {}, {}}};
    state.groups = {{"ops", {"alice", "bot"}}, {"wiki-users", {"alice"}}};
    return state;
}

// Groups first, then users. `admins` is left out and is not live either, so its case below also
// shows that being out of scope is the reason given, ahead of `no such group`.
const ManagedScope kScope{{"new", "ops", "wiki-users"}, {"alice", "bot", "ci"}};

TEST(ActionCheck, EachActionThatNoLongerMakesSenseIsRefused) {
    const struct {
        Action action;
        std::string reason;  // empty: accepted
    } cases[] = {
        {{ActionKind::CreateGroup, "new", ""}, ""},
        {{ActionKind::CreateGroup, "ops", ""}, "the group exists already"},
        {{ActionKind::CreateServiceUser, "", "ci"}, ""},
        {{ActionKind::CreateServiceUser, "", "bot"}, "a user of that name exists already"},
        {{ActionKind::AddMember, "wiki-users", "bot"}, ""},
        {{ActionKind::AddMember, "ops", "alice"}, "the user is a member already"},
        {{ActionKind::AddMember, "ops", "ci"}, "no such user"},
        {{ActionKind::AddMember, "new", "alice"}, "no such group"},
        {{ActionKind::RemoveMember, "ops", "alice"}, ""},
        {{ActionKind::RemoveMember, "wiki-users", "bot"}, "the user is not a member"},
        {{ActionKind::DeleteServiceUser, "", "bot"}, ""},
        {{ActionKind::DeleteServiceUser, "", "alice"}, "a regular user, not a service user"},
        {{ActionKind::DeleteServiceUser, "", "ci"}, "no such user"},
        {{ActionKind::DeleteGroup, "wiki-users", ""}, ""},
        {{ActionKind::DeleteGroup, "new", ""}, "no such group"},
        {{ActionKind::DeleteGroup, "admins", ""}, "the group is outside what the plan's state file manages"},
    };
    for (const auto& c : cases) {
        // Each action is judged in a list of its own, so nothing earlier can make it valid: adding
        // `alice` to `new` is refused because no creation of `new` comes with it.
        const auto refused = refused_actions(live(), {c.action}, kScope);
        if (c.reason.empty()) {
            EXPECT_EQ(refused, std::vector<std::string>{}) << action_kind_name(c.action.kind);
        } else {
            ASSERT_EQ(refused.size(), 1u) << c.reason;
            // Just the reason is compared here; the part in front, with the number and the action,
            // is pinned by the next test.
            EXPECT_TRUE(refused[0].ends_with(": " + c.reason)) << refused[0];
        }
    }
}

TEST(ActionCheck, ActionsAreJudgedTogether) {
    // The first `new`/`ci` membership is accepted because the two creations before it supply both
    // names. Its copy is refused, and so is giving `bot` a membership when the last action deletes
    // that user; the deletion itself stands.
    const std::vector<Action> actions{
        {ActionKind::CreateGroup, "new", ""},         {ActionKind::CreateServiceUser, "", "ci"},
        {ActionKind::AddMember, "new", "ci"},         {ActionKind::AddMember, "new", "ci"},
        {ActionKind::AddMember, "wiki-users", "bot"}, {ActionKind::DeleteServiceUser, "", "bot"},
    };
    // Actions are numbered from 0 in these texts: the second copy sits at index 3 and the
    // `wiki-users` membership at index 4.
    EXPECT_EQ(refused_actions(live(), actions, kScope),
              (std::vector<std::string>{
                  R"(action 3 (add_member group "new" user "ci"): listed twice)",
                  R"(action 4 (add_member group "wiki-users" user "bot"): the plan also deletes the user)",
              }));
}

}  // namespace
}  // namespace admin_cli
