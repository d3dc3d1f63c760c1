#pragma once
// How a plan and the outcome of an apply are shown: the text form for people and the -j form
// for programs. Every name in the text form goes through terminal_safe_text.

#include "state/action.hpp"
#include "state/offboard.hpp"
#include "state/plan.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// What the text form shows beyond the changes.
struct PlanView {
    bool show_kept = false;  // each kept object on its line, not one count line
};

// The text form, ending in a line feed, summary first:
//   Plan: 1 group to create, 2 service users to create, 3 members to add, ...  (or "No changes.")
//   N memberships end with the deletions.          (when some do)
//   Most changes: NAME (n), ...                    (when more than five groups change)
//   ! refused unless allowed: GUARD TEXT (--allow WORD)
//   ! allowed: GUARD TEXT (--allow WORD)
//   ! left out: member USER of group NAME is on neither the gateway nor the file
//   + group NAME                (a created group, its members indented under it)
//       + USER
//   ~ group NAME                (a kept group whose members change)
//       + USER / - USER / - USER (with the service user)
//   - group NAME                (a deleted group, with each member that loses it)
//       - USER (with the group)
//   + service user NAME
//   - service user NAME         (with each group it leaves)
//       - group NAME
//   = 2 groups and 1 service user outside the file are kept; --show-kept lists them
// Groups and users byte-sorted.
std::string plan_text(const Plan& plan, const PlanView& view = {});

// The -j form: {"actions": [...execution order...], "summary": {...}, "ended": [...],
// "fingerprint": "...", "kept": {"groups": [...], "service_users": [...]}, "renames": [...],
// "guards": [...], "acknowledged": [...], "skipped_members": [...]}, pretty with two spaces,
// terminal-safe, ending in a line feed.
std::string plan_json(const Plan& plan);

// One action's line of the outcome below, without its line feed: "done: create group ops".
std::string outcome_line(const ActionResult& result);
// A failure of plan or apply for -j: {"error": {"kind", "message", and as they apply "line",
// "column", "guards", "missing", "regular_users"}}.
std::string failure_json(const CoreError& error);

// After an apply: one line per action in execution order, "done", "failed: DETAIL",
// "not attempted" or "outcome unknown: DETAIL", then a count line.
std::string outcome_text(const std::vector<ActionResult>& results);
// The same as JSON: {"results": [{"action": ..., "group": ..., "user": ..., "outcome": ...,
// "detail": ...}], "summary": {"done": n, "failed": n, "not_attempted": n, "outcome_unknown": n}}.
std::string outcome_json(const std::vector<ActionResult>& results);

// What an offboarding will do, shown before it asks: one line per user with their kind and
// groups, then the steps in the order they are sent.
//   Offboarding 1 user; alice stays, locked:
//   - user alice (regular), in 2 groups: dev, ops
//   1. lock user alice with a random password
//   2. invalidate user alice
//   ...
std::string offboard_text(const OffboardPlan& plan, bool keep);

}  // namespace admin_cli
