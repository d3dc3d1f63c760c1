#pragma once
// A plan saved by `plan --out` and run by `apply --plan`: where it was made, from which file
// and live state, and its actions. It holds no secret.

#include "state/action.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

struct SavedPlan {
    std::string url;              // the gateway's base URL
    std::string file_hash;        // state_file_hash of the state file
    std::string fingerprint;      // live_fingerprint when planned
    std::vector<Action> actions;  // execution order
    friend bool operator==(const SavedPlan&, const SavedPlan&) = default;
};

// A JSON object ending in a newline.
std::string saved_plan_text(const SavedPlan& plan);

// Throws CoreError InvalidData ("saved plan: ...") on anything but a well-formed saved plan:
// unknown or missing members, a wrong type, an unknown action kind, an action missing its group
// or user, or one naming a group or user its kind does not take.
SavedPlan read_saved_plan(std::string_view text);

}  // namespace admin_cli
