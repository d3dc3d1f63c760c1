#include "cli/action_run.hpp"

#include "cli/apply_progress.hpp"
#include "cli/run_setup.hpp"
#include "cli/state_actions.hpp"
#include "cli/state_commands.hpp"
#include "cli/stop_signals.hpp"
#include "output/plan_report.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace admin_cli {

ActionLanes lanes_of(Run& run, std::size_t parallelism) {
    return ActionLanes{
        .parallelism = parallelism,
        .open_client = [&run](boost::asio::io_context& io,
                              std::string connection) { return open_another_client(run, io, std::move(connection)); },
    };
}

// Each action's line goes out as the action ends, so that the account survives a run cut off
// before its end; with -j, whose one document comes at the end, the lines go to standard error
// unless that is a terminal. A signal, or standard output going away, stops the run before its
// next request. Exit 4 only when something may have changed: a first change refused leaves the
// gateway as it was.
CommandOutcome run_and_report(const Args& args, AdminApi& api, const std::vector<Action>& actions,
                              const ActionRunText& text, boost::asio::io_context& io, const ActionLanes& lanes) {
    const int lines_fd = !args.json ? STDOUT_FILENO : ::isatty(STDERR_FILENO) == 1 ? kNoLines : STDERR_FILENO;
    std::vector<ActionResult> results;
    std::string streamed;
    bool lines_lost = false;
    {
        bool abort = false;
        StopSignals stop(io, [&api, &abort] {
            api.client().abort();
            abort = true;
        });
        Progress progress(actions.size(), lines_fd, STDERR_FILENO);
        progress.lines(text.shown_first);
        const ActionWatch watch{
            .stop_requested = [&] { return progress.lines_lost() || stop.stop_requested(); },
            .finished =
                [&progress](const ActionResult& result, std::size_t) {
                    progress.finished(action_outcome_name(result.outcome), outcome_line(result) + '\n');
                },
            .abort_requested = [&abort] { return abort; },
        };
        results = run_actions(api, actions, watch, lanes);
        lines_lost = progress.lines_lost();
        std::optional<std::string> reason = stop.reason();
        if (!reason && lines_lost) reason = "standard output closed";
        if (reason)
            progress.note(text.command + " stopped (" + *reason + "): nothing more was sent; " + text.after_stop);
        streamed = progress.written();
    }
    const bool all_done =
        std::ranges::all_of(results, [](const ActionResult& result) { return result.outcome == ActionOutcome::Done; });
    const bool changed_some = std::ranges::any_of(results, may_have_changed);
    const int status = all_done ? 0 : changed_some ? kStoppedPartway : 1;
    if (args.json) return CommandOutcome{outcome_json(results), status, true};
    std::string account = text.shown_first + outcome_text(results);
    // What went out already is not written twice. Should standard output have gone, the whole
    // account is handed on, for the error report to carry.
    if (!lines_lost && account.starts_with(streamed)) account.erase(0, streamed.size());
    return CommandOutcome{std::move(account), status, true};
}

}  // namespace admin_cli
