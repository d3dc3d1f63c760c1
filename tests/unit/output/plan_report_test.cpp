// A plan and an apply's outcome as people and programs read them.
#include "output/plan_report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

// Every kind of line: actions in execution order, as a plan holds them.
Plan full_plan() {
    Plan plan;
    // Eleven actions: two groups and one service user created, three members added, two removed,
    // one service user and two groups deleted. The summary line of the text form must give these
    // counts.
    plan.actions = {
        {ActionKind::CreateGroup, "new", ""},           {ActionKind::CreateGroup, "zeta", ""},
        {ActionKind::CreateServiceUser, "", "ci"},      {ActionKind::AddMember, "new", "alice"},
        {ActionKind::AddMember, "new", "ci"},           {ActionKind::AddMember, "ops", "bob"},
        {ActionKind::RemoveMember, "ops", "ab"},        {ActionKind::RemoveMember, "ops", "carol"},
        {ActionKind::DeleteServiceUser, "", "old-bot"}, {ActionKind::DeleteGroup, "mid", ""},
        {ActionKind::DeleteGroup, "old", ""},
    };
    plan.kept_groups = {"legacy"};
    plan.kept_service_users = {"manual"};
    // The leading true marks a renamed group; false marks a service user, as the JSON test shows.
    plan.renames = {{true, "old", "new", RenameReason::EqualMembers}};
    // These memberships vanish as a side effect of a deletion. They are no actions of their own,
    // so they are counted apart from the two removed members.
    plan.ended = {{"old", "dave", EndCause::GroupDeleted}, {"team", "old-bot", EndCause::ServiceUserDeleted}};
    // The two zeros are the counts that a mass removal guard fills, as in 12 of 44 below; this
    // kind of guard is described by its group and apps instead.
    plan.guards = {{GuardKind::GroupNamedByApp, 0, 0, "old", {"wiki"}}};
    plan.fingerprint = std::string(64, 'f');
    return plan;
}

TEST(PlanReport, TextForm) {
    // Groups come sorted by name, then service users, whatever the order of the actions, and added
    // and removed members of a group are sorted together. The ranking counts a group's own
    // creation or deletion, its member changes and its ended memberships: new has 1 + 2 = 3, old
    // has 1 + 1 = 2. It stops after five groups, so zeta with one change is missing. The end of
    // old-bot's membership appears under both team and old-bot but counts once.
    EXPECT_EQ(plan_text(full_plan()),
              "Plan: 2 groups to create, 1 service user to create, 3 members to add, 2 members to remove, "
              "1 service user to delete, 2 groups to delete.\n"
              "2 memberships end with the deletions.\n"
              "Most changes: new (3), ops (3), old (2), mid (1), team (1)\n"
              "! refused unless allowed: the plan deletes group `old`, which app `wiki` allows "
              "(--allow app-group:old)\n"
              "- group mid\n"
              "+ group new (likely a rename of old: same members)\n"
              "    + alice\n"
              "    + ci\n"
              "- group old\n"
              "    - dave (with the group)\n"
              "~ group ops\n"
              "    - ab\n"
              "    + bob\n"
              "    - carol\n"
              "~ group team\n"
              "    - old-bot (with the service user)\n"
              "+ group zeta\n"
              "+ service user ci\n"
              "- service user old-bot\n"
              "    - group team\n"
              "= 1 group and 1 service user outside the file are kept; --show-kept lists them\n");
}

TEST(PlanReport, AcknowledgedGuardsAndSkippedMembers) {
    Plan plan;
    // 12 passes both limits named in the text: it is more than 10, and more than a quarter of 44,
    // which is 11.
    plan.acknowledged = {{GuardKind::MassRemoval, 12, 44, {}, {}}};
    // The third value is the suggested name; without one the line ends with no question. The name
    // x y is quoted because of its blank, while alcie stays bare.
    plan.skipped = {{"alcie", "ops", "alice"}, {"x y", "ops", std::nullopt}};
    plan.kept_groups = {"a", "b"};
    // Having no actions does not silence the report: allowed guards, skipped members and kept
    // groups still follow the first line.
    EXPECT_EQ(plan_text(plan),
              "No changes.\n"
              "! allowed: the plan removes or deletes 12 of 44 live memberships, groups and service users in scope "
              "(more than 10 and more than a quarter) (--allow mass-removal:12)\n"
              "! left out: member alcie of group ops is on neither the gateway nor the file (did you mean alice?)\n"
              "! left out: member \"x y\" of group ops is on neither the gateway nor the file\n"
              "= 2 groups outside the file are kept; --show-kept lists them\n");
}

TEST(PlanReport, NoChangesAndOddNames) {
    Plan plan;
    // Each name needs quotes for its own reason: it is empty, holds a blank, holds a control
    // character or holds a quote. Bare, an empty name would be invisible and a blank would blur
    // where the name ends.
    plan.kept_groups = {"", "a b", "esc\x1b[2Jape", "quo\"te"};
    EXPECT_EQ(plan_text(plan, PlanView{true}),
              "No changes.\n"
              "= group \"\" (kept)\n"
              "= group \"a b\" (kept)\n"
              "= group \"esc\\u{1b}[2Jape\" (kept)\n"
              "= group \"quo\\\"te\" (kept)\n");
    plan.kept_groups = {"one"};
    EXPECT_EQ(plan_text(plan), "No changes.\n= 1 group outside the file is kept; --show-kept lists it\n");
    // The literals are split because the e of evil is a hex digit and would be read as part of
    // \xae. The three bytes are U+202E, which reverses the direction of the text after it and so
    // must show as an escape.
    plan.actions = {{ActionKind::CreateGroup,
                     "\xe2\x80\xae"
                     "evil",
                     ""},
                    {ActionKind::AddMember,
                     "\xe2\x80\xae"
                     "evil",
                     "x\ny"}};
    plan.kept_groups.clear();
    EXPECT_EQ(plan_text(plan),
              "Plan: 1 group to create, 0 service users to create, 1 member to add, 0 members to remove, "
              "0 service users to delete, 0 groups to delete.\n"
              "+ group \"\\u{202e}evil\"\n"
              "    + \"x\\ny\"\n");
}

TEST(PlanReport, JsonForm) {
    Plan plan = full_plan();
    // Only the three creations stay, while the ended list is untouched. The summary therefore
    // still reports 2 ended memberships beside 0 deletions, and its total of 3 counts actions
    // alone.
    plan.actions.resize(3);
    plan.renames.push_back({false, "CI", "ci", RenameReason::CaseOnly});
    // Keys are in alphabetical order at each level, and an action leaves out the group or user
    // that is empty for its kind.
    EXPECT_EQ(plan_json(plan), R"({
  "acknowledged": [],
  "actions": [
    {
      "group": "new",
      "kind": "create_group"
    },
    {
      "group": "zeta",
      "kind": "create_group"
    },
    {
      "kind": "create_service_user",
      "user": "ci"
    }
  ],
  "ended": [
    {
      "group": "old",
      "user": "dave",
      "with": "group"
    },
    {
      "group": "team",
      "user": "old-bot",
      "with": "service_user"
    }
  ],
  "fingerprint": "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
  "guards": [
    {
      "allow": "app-group:old",
      "apps": [
        "wiki"
      ],
      "group": "old",
      "kind": "group_named_by_app",
      "text": "the plan deletes group `old`, which app `wiki` allows"
    }
  ],
  "kept": {
    "groups": [
      "legacy"
    ],
    "service_users": [
      "manual"
    ]
  },
  "renames": [
    {
      "from": "old",
      "object": "group",
      "reason": "same_members",
      "to": "new"
    },
    {
      "from": "CI",
      "object": "service_user",
      "reason": "case_only",
      "to": "ci"
    }
  ],
  "skipped_members": [],
  "summary": {
    "groups_created": 2,
    "groups_deleted": 0,
    "members_added": 0,
    "members_removed": 0,
    "memberships_ended": 2,
    "service_users_created": 1,
    "service_users_deleted": 0,
    "total": 3
  }
}
)");
}

// One run that stops at a failure: what comes after the failed step is not attempted.
const std::vector<ActionResult> kResults{
    {{ActionKind::CreateGroup, "ops", ""}, ActionOutcome::Done, ""},
    {{ActionKind::AddMember, "ops", "a b"}, ActionOutcome::Done, ""},
    {{ActionKind::RemoveMember, "ops", "carol"}, ActionOutcome::Failed, "Failed(\"no such user\")"},
    {{ActionKind::DeleteServiceUser, "", "old"}, ActionOutcome::NotAttempted, ""},
    {{ActionKind::DeleteGroup, "gone", ""}, ActionOutcome::NotAttempted, ""},
};

TEST(PlanReport, OutcomeText) {
    // Results keep their given order. The detail follows a colon only where there is one, and the
    // last line gives all four counts, zeros included.
    EXPECT_EQ(outcome_text(kResults),
              "done: create group ops\n"
              "done: add \"a b\" to group ops\n"
              "failed: remove carol from group ops: Failed(\"no such user\")\n"
              "not attempted: delete service user old\n"
              "not attempted: delete group gone\n"
              "Applied: 2 done, 1 failed, 2 not attempted, 0 outcome unknown.\n");
    EXPECT_EQ(outcome_text({{{ActionKind::CreateServiceUser, "", "ci"}, ActionOutcome::OutcomeUnknown, "Timeout"}}),
              "outcome unknown: create service user ci: Timeout\n"
              "Applied: 0 done, 0 failed, 0 not attempted, 1 outcome unknown.\n");
}

TEST(PlanReport, OutcomeJson) {
    // The raw string needs the delimiter j because the expected detail contains a closing
    // parenthesis followed by a quote, which would end a plain raw string. An empty detail is left
    // out of the object, as for the first result.
    EXPECT_EQ(outcome_json({kResults[0], kResults[2]}), R"j({
  "results": [
    {
      "group": "ops",
      "kind": "create_group",
      "outcome": "done"
    },
    {
      "detail": "Failed(\"no such user\")",
      "group": "ops",
      "kind": "remove_member",
      "outcome": "failed",
      "user": "carol"
    }
  ],
  "summary": {
    "done": 1,
    "failed": 1,
    "not_attempted": 0,
    "outcome_unknown": 0
  }
}
)j");
}

}  // namespace
}  // namespace admin_cli
