#include "cli/state_actions.hpp"

#include "cli/action_lanes.hpp"
#include "cli/action_send.hpp"

#include <algorithm>
#include <thread>

namespace admin_cli {
namespace {

// Waits out an overload in short steps, so that a stop asked for meanwhile is seen at once.
bool wait_unless_stopped(std::chrono::milliseconds delay, const ActionWatch& watch) {
    constexpr std::chrono::milliseconds step{50};
    const auto until = std::chrono::steady_clock::now() + delay;
    for (;;) {
        if (watch.stop_requested && watch.stop_requested()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, until - now));
    }
}

std::vector<ActionResult> run_one_by_one(AdminApi& api, const std::vector<Action>& actions, const ActionWatch& watch) {
    std::vector<ActionResult> results;
    results.reserve(actions.size());
    const OverloadHandling overload{
        .overloaded = {},
        .wait = [&watch](std::chrono::milliseconds delay) { return wait_unless_stopped(delay, watch); },
    };
    bool stopped = false;
    for (const Action& action : actions) {
        if (!stopped && watch.stop_requested && watch.stop_requested()) stopped = true;
        if (stopped) {
            results.push_back(ActionResult{action, ActionOutcome::NotAttempted, {}});
            continue;
        }
        ActionResult result = attempt_action(api, action, overload);
        stopped = result.outcome != ActionOutcome::Done;
        if (watch.finished) watch.finished(result, results.size());
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace

std::vector<ActionResult> run_actions(AdminApi& api, const std::vector<Action>& actions, const ActionWatch& watch,
                                      const ActionLanes& lanes) {
    if (lanes.parallelism > 1 && lanes.open_client && actions.size() > 1)
        if (auto results = run_in_lanes(api, actions, watch, lanes)) return std::move(*results);
    return run_one_by_one(api, actions, watch);
}

bool may_have_changed(const ActionResult& result) {
    return result.outcome == ActionOutcome::Done || result.outcome == ActionOutcome::OutcomeUnknown;
}

}  // namespace admin_cli
