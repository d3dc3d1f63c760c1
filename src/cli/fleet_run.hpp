#pragma once
// One read command against several contexts at once: each context on a thread of its own with
// its own runtime, connection and time-out, so the whole takes about as long as the slowest
// context rather than the sum. Each result is labelled by its context; a context that fails
// shows its error in its place and does not hide the others.

#include "cli/execute.hpp"
#include "command/args.hpp"

#include <functional>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// True for the commands that may run against several contexts.
bool runs_across_contexts(const Command& command);

// Fails with Failed, before anything is read or sent, for a command that cannot run across
// several contexts as it was given.
void check_runs_across_contexts(const Args& args);

// What one context gave: its outcome, or the report of its failure.
struct ContextResult {
    std::string context;
    CommandOutcome outcome;
    std::optional<std::string> error;  // "Failed(\"...\")": the run failed and `outcome` is empty
    bool attempted = true;             // false: an earlier context's failure stopped the run before it
};

using RunOne = std::function<CommandOutcome(const Args&, boost::asio::io_context&)>;

// Runs `run_one` for every run at once and waits for all; results in the order of `runs`.
std::vector<ContextResult> run_each_context(const std::vector<Args>& runs, const RunOne& run_one);

}  // namespace admin_cli
