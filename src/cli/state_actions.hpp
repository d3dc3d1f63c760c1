#pragma once
// Sends a plan's actions, one call each, in order, and stops at the first that fails: what
// comes after a failure was planned against a state that is no longer known.

#include "rpc/admin_api.hpp"
#include "state/action.hpp"

#include <vector>

namespace admin_cli {

// One result per action, in order: done up to the first failure, which is failed (an error
// reply or a failure before the request went out) or outcome unknown (the request was written
// and no reply came), and the rest not attempted. Nothing is sent twice.
std::vector<ActionResult> run_actions(AdminApi& api, const std::vector<Action>& actions);

// True when a result may have changed the gateway: done, or outcome unknown.
bool may_have_changed(const ActionResult& result);

}  // namespace admin_cli
