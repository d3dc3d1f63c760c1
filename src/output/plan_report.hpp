#pragma once
// How a plan and the outcome of an apply are shown: the text form for people and the -j form
// for programs. Every name in the text form goes through terminal_safe_text.

#include "state/action.hpp"
#include "state/plan.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// The text form, ending in a line feed:
//   + group NAME                (a created group, its members indented under it)
//       + member USER
//   ~ group NAME                (a kept group whose members change)
//       + member USER
//       - member USER
//   - group NAME                (a deleted group; its memberships go with it)
//   + service user NAME
//   - service user NAME
//   = kept group NAME / = kept service user NAME
//   ? likely rename: group A -> B (same members | differs only in case)
//   ! GUARD TEXT
//   Plan: 1 group to create, 2 service users to create, 3 members to add, ...
// Groups and users byte-sorted; with no actions the summary reads "No changes.".
std::string plan_text(const Plan& plan);

// The -j form: {"actions": [...execution order...], "summary": {...}, "fingerprint": "...",
// "kept": {"groups": [...], "service_users": [...]}, "renames": [...], "guards": [...]},
// pretty with two spaces, ending in a line feed.
std::string plan_json(const Plan& plan);

// One action's line of the outcome below, without its line feed: "done: create group ops".
std::string outcome_line(const ActionResult& result);

// After an apply: one line per action in execution order, "done", "failed: DETAIL",
// "not attempted" or "outcome unknown: DETAIL", then a count line.
std::string outcome_text(const std::vector<ActionResult>& results);
// The same as JSON: {"results": [{"action": ..., "group": ..., "user": ..., "outcome": ...,
// "detail": ...}], "summary": {"done": n, "failed": n, "not_attempted": n, "outcome_unknown": n}}.
std::string outcome_json(const std::vector<ActionResult>& results);

}  // namespace admin_cli
