#pragma once
// A plan saved by `plan --out` and run by `apply --plan`: where it was made, from which file
// and live state, what its file manages, the guards it was saved with, and its actions. It
// holds no secret.

#include "state/action.hpp"
#include "state/plan_guards.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

struct SavedPlan {
    std::string url;                        // the gateway's base URL
    std::string file_hash;                  // state_file_hash of the state file
    std::string fingerprint;                // live_fingerprint when planned
    ManagedScope scope;                     // for computing the guards again at apply
    std::vector<std::string> acknowledged;  // guard_key of each guard lifted when it was made
    std::vector<Action> actions;            // execution order
    friend bool operator==(const SavedPlan&, const SavedPlan&) = default;
};

// A JSON object ending in a newline. Its "actions_hash" covers the actions, the scope and the
// acknowledged guards, so that an edit or a truncated copy is caught (not a determined forger:
// anyone can compute it again).
std::string saved_plan_text(const SavedPlan& plan);

// The "actions_hash" that the text above carries for `plan`, which names it in the journal.
std::string saved_plan_actions_hash(const SavedPlan& plan);

// Throws LocatedError (InvalidData, "saved plan, line L, column C: ...") on anything but a
// well-formed saved plan: JSON syntax, a number out of range, a member twice at any level, an
// unknown or missing member, a wrong type, an unknown action kind, an action missing its group
// or user or naming one its kind does not take, actions out of order, or a hash that does not
// match.
SavedPlan read_saved_plan(std::string_view text);

// True when `text` is a JSON object with the members every saved plan has ("version",
// "fingerprint", "actions"), of this version or another: what `plan --out` may overwrite.
bool looks_like_saved_plan(std::string_view text);

}  // namespace admin_cli
