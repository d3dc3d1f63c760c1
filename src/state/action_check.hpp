#pragma once
// A saved plan's actions judged again against what the gateway holds at apply: a plan edited by
// hand, forged or made before a change must not do what a fresh plan would never do.

#include "state/action.hpp"
#include "state/live_state.hpp"
#include "state/plan_guards.hpp"

#include <string>
#include <vector>

namespace admin_cli {

// One line per refused action: "action N (KIND GROUP USER): REASON". Empty when every action
// still makes sense: creations of names not live, deletions of live groups and live service
// users (never a regular user), additions to a live or created group of a live or created user
// not already in it, removals of present members, each once and within `scope`.
std::vector<std::string> refused_actions(const LiveState& live, const std::vector<Action>& actions,
                                         const ManagedScope& scope);

}  // namespace admin_cli
