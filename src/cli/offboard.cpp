/*
 * Plans the removal of users from the gateway's live state, confirms it and carries it out. The
 * steps are computed once, from the first fetch, and those same steps are shown, confirmed and
 * run. The whole body runs inside with_json_failures, so a failure at any stage passes through it.
 */
#include "cli/offboard.hpp"

#include "cli/action_run.hpp"
#include "cli/journal_setup.hpp"
#include "cli/run_setup.hpp"
#include "cli/state_confirm.hpp"
#include "cli/state_inputs.hpp"
#include "output/plan_report.hpp"
#include "state/offboard.hpp"

namespace admin_cli {

CommandOutcome run_offboard(const Args& args, const OffboardCommand& command, boost::asio::io_context& io) {
    return with_json_failures(args, [&] {
        Run run = build_run(args, io);
        AdminApi api{run.client};
        const auto journal = open_journal(args, run);
        // Attached before any change is sent. `journal` keeps ownership and must outlive the run;
        // the pointer is null when the journal is off.
        api.observe_changes(journal.get());
        const LiveState live = fetch_live_state(api);
        const OffboardPlan plan = plan_offboarding(live, command.users, command.keep);
        const std::string shown = offboard_text(plan, command.keep);
        if (!command.yes) {
            ask_before_changes(shown, "offboard");
            // The steps were worked out from what the gateway held before the question.
            if (live_fingerprint(fetch_live_state(api)) != live_fingerprint(live))
                throw CoreError::failed(
                    "the gateway's groups or users changed while the steps were shown; nothing was changed (run "
                    "user offboard again)");
        }
        ActionRunText text;
        text.command = "offboard";
        text.after_stop = "run user offboard again for what is left";
        // After a question the steps have already been shown, so only a `yes` run repeats them,
        // and JSON output leaves them out.
        if (!args.json && command.yes) text.shown_first = shown;
        return run_and_report(args, api, plan.actions, text, io, lanes_of(run, command.parallelism));
    });
}

}  // namespace admin_cli
