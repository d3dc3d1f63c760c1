#pragma once
// One action of a plan sent as its one call. It is sent again only when the gateway turned it
// away as overloaded, which means it did not act on it.

#include "rpc/admin_api.hpp"
#include "state/action.hpp"

#include <chrono>
#include <functional>

namespace admin_cli {

// What a sender does when the gateway is overloaded: told first (`overloaded`, which may lower
// the run's parallelism), then asked to wait the delay (`wait`, false when the run is to stop
// instead, and the refusal then stands).
struct OverloadHandling {
    std::function<void()> overloaded;
    std::function<bool(std::chrono::milliseconds)> wait;
};

// Sends `action` and says how it ended: done, failed (the gateway refused it, or it never went
// out) or outcome unknown (it went out and its fate was not told).
ActionResult attempt_action(AdminApi& api, const Action& action, const OverloadHandling& overload);

}  // namespace admin_cli
