#pragma once
// Sends a list of changes with the operator watching: progress, one line per change as it ends,
// a clean stop on a signal or a closed standard output, and an account of every change at the
// end. `apply` runs its plan through it; every command that sends a list of changes does too.

#include "cli/execute.hpp"
#include "cli/state_actions.hpp"
#include "command/args.hpp"
#include "rpc/admin_api.hpp"
#include "state/action.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

struct Run;

// Up to `parallelism` changes of a kind in flight at once, each further connection opened as
// `run`'s own (same configuration, trust store, time-out and signer). `run` must outlive it.
ActionLanes lanes_of(Run& run, std::size_t parallelism);

struct ActionRunText {
    // Printed on standard output before the first change's line (the plan, unless the operator
    // already saw it on the terminal); empty with -j.
    std::string shown_first;
    // The command the note after a stop names.
    std::string command = "apply";
    // What the note after a stop tells the operator to do next.
    std::string after_stop = "run apply again to plan the rest anew";
};

// Exit 0 when every change is done, 4 when the run stopped after something may have changed,
// else 1. With -j, one document of every change's outcome. `lanes` says how many changes of a
// phase may be in flight at once.
CommandOutcome run_and_report(const Args& args, AdminApi& api, const std::vector<Action>& actions,
                              const ActionRunText& text, boost::asio::io_context& io, const ActionLanes& lanes = {});

}  // namespace admin_cli
