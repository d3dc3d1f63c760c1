#pragma once
// Sends a plan's actions, one call each, and stops at the first that fails: what comes after a
// failure was planned against a state that is no longer known. A phase is a maximal run of
// consecutive actions of the same kind; the phases run one after the other, and within a phase
// up to `parallelism` requests may be in flight at once, each over a connection of its own.

#include "rpc/admin_api.hpp"
#include "state/action.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// What the caller learns and decides while the actions run.
struct ActionWatch {
    // Asked before each request: true stops the run there, and the rest is not attempted.
    std::function<bool()> stop_requested;
    // Told of each action as it ends (done, failed or outcome unknown), with its position, in
    // the actions' order whatever order the replies come in.
    std::function<void(const ActionResult&, std::size_t index)> finished;
    // Asked after a stop: true ends every request in flight at once (outcome unknown).
    std::function<bool()> abort_requested;
};

// How many requests of a phase may be in flight at once, and how a client over a further
// connection is opened: on `io`, which its own thread drives, its calls logged as `connection`.
struct ActionLanes {
    std::size_t parallelism = 1;
    std::function<RpcClient(boost::asio::io_context& io, std::string connection)> open_client;
};

// One result per action, in order: done, failed (an error reply, a status other than success,
// or a failure before the request went out) or outcome unknown (the request was written and no
// reply that tells its fate came); once one fails or a stop is asked for, no new request is
// started and the rest is not attempted. Nothing is sent twice, but for a request the gateway
// turned away as overloaded without acting on it. With a parallelism of 1 (or no way to open a
// further connection), every request goes over `api`'s connection, one after the other.
std::vector<ActionResult> run_actions(AdminApi& api, const std::vector<Action>& actions, const ActionWatch& watch = {},
                                      const ActionLanes& lanes = {});

// True when a result may have changed the gateway: done, or outcome unknown.
bool may_have_changed(const ActionResult& result);

}  // namespace admin_cli
