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

// What one context gave: its outcome, or the report of its failure.
struct ContextResult {
    std::string context;
    CommandOutcome outcome;
    std::optional<std::string> error;  // "Failed(\"...\")": the run failed and `outcome` is empty
};

using RunOne = std::function<CommandOutcome(const Args&, boost::asio::io_context&)>;

// Runs `run_one` for every run at once and waits for all; results in the order of `runs`.
std::vector<ContextResult> run_each_context(const std::vector<Args>& runs, const RunOne& run_one);

// The labelled whole: with `json` one object keyed by context, else one heading per context.
// Its status is 0 when every context succeeded, else that of the first, in order, that did not;
// its notes close with the count of successes and failures.
CommandOutcome combine_context_results(const std::vector<ContextResult>& results, bool json);

}  // namespace admin_cli
