#pragma once
// Sends a plan's actions, one call each, in order, and stops at the first that fails: what
// comes after a failure was planned against a state that is no longer known.

#include "rpc/admin_api.hpp"
#include "state/action.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace admin_cli {

// What the caller learns and decides while the actions run.
struct ActionWatch {
    // Asked before each request: true stops the run there, and the rest is not attempted.
    std::function<bool()> stop_requested;
    // Told of each action as it ends (done, failed or outcome unknown), with its position.
    std::function<void(const ActionResult&, std::size_t index)> finished;
};

// One result per action, in order: done up to the first failure, which is failed (an error
// reply, a status other than success, or a failure before the request went out) or outcome
// unknown (the request was written and no reply that tells its fate came), and the rest not
// attempted. Nothing is sent twice.
std::vector<ActionResult> run_actions(AdminApi& api, const std::vector<Action>& actions, const ActionWatch& watch = {});

// True when a result may have changed the gateway: done, or outcome unknown.
bool may_have_changed(const ActionResult& result);

}  // namespace admin_cli
