/*
 * Checks the ordered list of actions that `plan_offboarding` makes for a set of logins against a
 * small live state. The plan goes by kind across all users: lock, invalidate, remove memberships,
 * delete. With `keep` set, regular users are locked and nobody is deleted; without it there is no
 * lock and the accounts go last. `steps` turns the actions into short texts so that a whole plan
 * can be compared at once. A login the live state does not hold refuses the whole request, with a
 * near name suggested if there is one.
 */
#include "state/offboard.hpp"

#include "core/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace admin_cli {
namespace {

LiveState live() {
    LiveState state;
    // `alice` is in two groups, listed here as `wiki` before `dev`, so the sorted order of her
    // removals can be told from the live order.
    state.users.push_back({"alice", 1, UserKind::Reg, {}, {}, {}});
    state.users.push_back({"bob", 1, UserKind::Reg, {}, {}, {}});
    state.users.push_back({"robot", 1, UserKind::Svc, {}, {}, {}});
    state.groups.push_back({"wiki", {"alice"}});
    state.groups.push_back({"dev", {"bob", "alice"}});
    state.groups.push_back({"ops", {"robot"}});
    return state;
}

std::vector<std::string> steps(const OffboardPlan& plan) {
    std::vector<std::string> out;
    // Actions on a user alone have an empty group; the separator is dropped with it, so no double
    // space appears.
    for (const Action& action : plan.actions)
        out.push_back(std::string{action_kind_name(action.kind)} + ' ' + action.group +
                      (action.group.empty() ? "" : " ") + action.user);
    return out;
}

TEST(Offboard, StepByStepAcrossUsersEachInItsOwnOrder) {
    // Within a kind, users follow the order they were asked for and a user's groups follow byte
    // order: `robot` leaves `ops` before `bob` leaves `dev`. A login given twice is handled once,
    // at its first place.
    const struct {
        std::vector<std::string> logins;
        bool keep;
        std::vector<std::string> steps;
    } cases[] = {
        {{"alice"},
         false,
         {"invalidate_user alice", "remove_member dev alice", "remove_member wiki alice", "delete_user alice"}},
        {{"alice"},
         true,
         {"lock_user alice", "invalidate_user alice", "remove_member dev alice", "remove_member wiki alice"}},
        // A service user is never locked with a password, and is deleted as a service user.
        {{"robot", "bob", "robot"},
         true,
         {"lock_user bob", "invalidate_user robot", "invalidate_user bob", "remove_member ops robot",
          "remove_member dev bob"}},
        {{"robot", "bob"},
         false,
         {"invalidate_user robot", "invalidate_user bob", "remove_member ops robot", "remove_member dev bob",
          "delete_service_user robot", "delete_user bob"}},
    };
    for (const auto& c : cases) {
        const OffboardPlan plan = plan_offboarding(live(), c.logins, c.keep);
        EXPECT_EQ(steps(plan), c.steps);
        // Consecutive actions of one kind may be sent together: none repeats a (group, user) pair.
        for (std::size_t i = 1; i < plan.actions.size(); ++i) {
            if (plan.actions[i].kind == plan.actions[i - 1].kind) {
                EXPECT_NE(plan.actions[i], plan.actions[i - 1]);
            }
        }
    }
}

TEST(Offboard, AnUnknownNameIsRefusedWithTheNameMeant) {
    try {
        // `alice` is known, yet one bad name beside her is enough to refuse everything.
        plan_offboarding(live(), {"alice", "rbot"}, false);
        ADD_FAILURE() << "planned";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.text(), "Unknown user 'rbot'; did you mean 'robot'? Nothing was changed");
    }
    try {
        // Nothing live is close to this name, so the text has no suggestion.
        plan_offboarding(live(), {"zzzzzzzz"}, false);
        ADD_FAILURE() << "planned";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.text(), "Unknown user 'zzzzzzzz'. Nothing was changed");
    }
}

}  // namespace
}  // namespace admin_cli
