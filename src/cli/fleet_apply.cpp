/*
 * Plans one state file against several contexts, asks for consent, then carries out the plans one
 * context at a time. Planning fills `plans` and `results`, which the later steps pair with `runs`
 * by index. A missing plan ends the run before the question is asked; after it, the first non-zero
 * status or a lost standard output leaves the remaining contexts unattempted. Outside JSON, text
 * waits in `pending` until it is written and is copied to `account`, which replaces the final text
 * should writing fail.
 */
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/fleet_apply.hpp"

#include "cli/action_run.hpp"
#include "cli/fleet_form.hpp"
#include "cli/fleet_run.hpp"
#include "cli/journal_setup.hpp"
#include "cli/run_setup.hpp"
#include "cli/state_apply.hpp"
#include "cli/state_commands.hpp"
#include "cli/state_confirm.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "core/terminal_text.hpp"
#include "output/plan_report.hpp"

#include <boost/asio/io_context.hpp>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace admin_cli {
namespace {

// Stands in for the result of a skipped context in JSON output. It must stay valid JSON, or
// nested_json would embed it as a quoted string instead of an object.
constexpr std::string_view kNotAttemptedJson = "{\n  \"not_attempted\": true\n}\n";

// What planning leaves behind for one context. `plan` stays empty when planning threw, which is
// how an absent plan is told from one without actions; `url` is kept for the confirmation
// question, since the connection is gone by then.
struct ContextPlan {
    std::optional<Plan> plan;
    std::string url;
};

// False for a missing plan as well as for an empty one, so callers need not check `plan` first.
bool has_changes(const ContextPlan& planned) {
    return planned.plan && !planned.plan->actions.empty();
}

// Every context's plan at once, over a connection of its own that ends with the planning.
std::vector<ContextPlan> plan_each(const std::vector<Args>& runs, const StateFile& file, const ApplyCommand& command,
                                   std::vector<ContextResult>& results) {
    // Sized before the runs start, so that each callback can fill its own slot without the vector
    // moving.
    std::vector<ContextPlan> plans(runs.size());
    // The callback receives only the run, so its slot is found by context name. Names must be
    // distinct within `runs`: with duplicates, the first slot would be filled twice and the other
    // left empty.
    const auto index_of = [&](const Args& run) {
        return static_cast<std::size_t>(
            std::ranges::find(runs, run.target.context, [](const Args& each) { return each.target.context; }) -
            runs.begin());
    };
    results = run_each_context(runs, [&](const Args& run, boost::asio::io_context& io) {
        ContextPlan& planned = plans[index_of(run)];
        Run connection = build_run(run, io);
        planned.url = connection.configuration.config.url;
        AdminApi api{connection.client};
        planned.plan = plan_state_apply(api, file, command);
        // The operator reads the plans as text, whatever the output's form.
        return CommandOutcome{plan_text(*planned.plan, PlanView{command.scope.show_kept})};
    });
    return plans;
}

// One question for the whole fleet: "yes", or the names of the contexts that ask for theirs.
void ask_once(const std::vector<Args>& runs, const std::vector<ContextPlan>& plans, const std::string& shown) {
    std::string asked;
    std::string expected;
    std::size_t confirming = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // A context marked for confirmation whose plan is empty is not asked about, as nothing
        // would happen to it.
        if (!runs[i].target.confirm || !has_changes(plans[i])) continue;
        ++confirming;
        asked += "Context '" + terminal_safe_text(runs[i].target.context) +
                 "' asks for confirmation: this changes the gateway at " + terminal_safe_text(plans[i].url) + "\n";
        // Builds the exact answer wanted, in the order of `runs` and without spaces: "eu" and "us"
        // give "eu,us". When no context asks for its name, the answer wanted is "yes".
        expected += (expected.empty() ? "" : ",") + runs[i].target.context;
    }
    const std::string question = confirming == 0   ? "Make these changes? Only 'yes' goes on: "
                                 : confirming == 1 ? "Type the context's name to go on: "
                                                   : "Type these contexts' names, separated by commas, to go on: ";
    switch (confirm_on_terminal(shown + asked, question, confirming == 0 ? "yes" : expected)) {
    case Confirmation::Yes:
        return;
    case Confirmation::No:
        throw CoreError::failed(confirming == 0 ? "apply cancelled; nothing was changed"
                                                : "Not confirmed: the answer was not the names asked for; nothing "
                                                  "was changed");
    case Confirmation::NoTerminal:
        throw CoreError::failed("no terminal to ask on; nothing was changed (give --yes to apply without asking)");
    }
}

// Nothing is changed when any plan could not be made: the plans and errors are the outcome.
CommandOutcome refuse_unplanned(std::vector<ContextResult> results, const Args& args) {
    int status = 0;
    std::string failed;
    for (ContextResult& result : results) {
        if (context_succeeded(result)) {
            // A plan that was made is marked as not attempted, so that the closing line doesn't
            // count it as a success. Its text remains in the outcome and is still printed.
            result.attempted = false;
        } else if (status == 0) {
            // The first failure in the order of `runs` supplies both the status and the name in
            // the notes; later ones appear only in the combined text and the closing line.
            status = result.outcome.status;
            failed = terminal_safe_text(result.context);
        }
    }
    CommandOutcome whole = combine_context_results(results, fleet_form(args));
    whole.status = status;
    // Replaces the notes set by combine_context_results, which already end in a closing line;
    // appending would print that line twice.
    whole.notes = "Nothing was changed: no plan could be made for '" + failed + "'\n" + fleet_closing_line(results);
    return whole;
}

// Writes what is ready before the next context's lines stream out; false once standard output
// has gone.
bool write_out(std::string& pending) {
    // `pending` is emptied even when the write fails, so the caller must copy it to `account`
    // beforehand.
    const bool written = write_all(STDOUT_FILENO, pending) == 0;
    pending.clear();
    return written;
}

}  // namespace

CommandOutcome run_fleet_apply(const std::vector<Args>& runs, const ApplyCommand& command,
                               boost::asio::io_context& io) {
    // `runs` must not be empty. The first run's output options decide the form of the whole
    // output.
    const Args& first = runs.front();
    // The file is read once, before any gateway is asked.
    const StateFile file = read_state_file(*command.file);
    std::vector<ContextResult> results;
    const std::vector<ContextPlan> plans = plan_each(runs, file, command, results);
    // The plans as the operator reads them, whatever the output's form.
    const std::string shown = combine_context_results(results, FleetForm{}).text;
    // This overwrites the plan texts, so it has to come after `shown` is built from them. A
    // context without a plan keeps its error.
    if (first.json)
        for (std::size_t i = 0; i < results.size(); ++i)
            if (plans[i].plan) results[i].outcome.text = plan_json(*plans[i].plan);
    if (!std::ranges::all_of(results, context_succeeded)) return refuse_unplanned(std::move(results), first);
    const bool any_change = std::ranges::any_of(plans, has_changes);
    // With nothing to change, the plans themselves are the outcome, and neither a question nor a
    // second connection is needed.
    if (!any_change) return combine_context_results(results, fleet_form(first));
    if (!command.yes) ask_once(runs, plans, shown);

    // One context after another; a table's lines stream out as each change ends, so each
    // context's heading and account are written before the next begins.
    std::string pending;
    std::string account;
    bool changed_before = false;
    int status = 0;
    bool output_gone = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ContextResult& result = results[i];
        if (status != 0 || output_gone) {
            result.attempted = false;
            result.outcome = {std::string{kNotAttemptedJson}, 0};
            if (!first.json) pending += (i == 0 ? "" : "\n") + fleet_heading(result.context) + "not attempted\n";
            continue;
        }
        const Plan& plan = *plans[i].plan;
        if (!first.json) pending += (i == 0 ? "" : "\n") + fleet_heading(result.context);
        // A context without actions keeps its planning result and counts as succeeded, but leaves
        // `changed_before` alone: a later failure with status 1 is then not raised on its account.
        if (plan.actions.empty()) {
            if (!first.json) pending += result.outcome.text;
            continue;
        }
        try {
            // Connecting happens inside the try block, so that a CoreError here becomes this
            // context's error and stops the loop, instead of escaping and losing the account of
            // the contexts already changed.
            Run connection = build_run(runs[i], io);
            AdminApi api{connection.client};
            const auto journal = open_journal(runs[i], connection);
            // The client gets a plain pointer, so `journal` must live until the last call below
            // has ended.
            api.observe_changes(journal.get());
            // Earlier contexts took time: this one's plan must still hold.
            refuse_if_changed(api, plan);
            ActionRunText text;
            // With --yes nobody was asked and so no plan was shown; it is handed over here to be
            // printed ahead of the changes.
            if (!first.json && command.yes) text.shown_first = result.outcome.text;
            text.after_stop = "run apply again to plan the rest anew; later contexts were not attempted";
            account += pending;
            if (!first.json && !write_out(pending)) {
                // Output was lost before this context was touched, so it counts as not attempted.
                // The status still tells whether an earlier context was changed.
                output_gone = true;
                status = changed_before ? kStoppedPartway : 1;
                result.attempted = false;
                continue;
            }
            result.outcome =
                run_and_report(runs[i], api, plan.actions, text, io, lanes_of(connection, command.parallelism));
            pending += result.outcome.text;
        } catch (const CoreError& error) {
            result.error = error.report();
            result.outcome = {{}, 1};
            if (!first.json) pending += "Error: " + *result.error + "\n";
        }
        if (result.error || result.outcome.status != 0) {
            status = result.outcome.status;
            // The context keeps its own status 1; only the status of the whole run is raised. If
            // "eu" was changed and "us" then fails with 1, the run ends with kStoppedPartway.
            if (status == 1 && changed_before) status = kStoppedPartway;
        } else {
            changed_before = true;
        }
        if (result.outcome.status == kStoppedPartway) changed_before = true;
    }
    CommandOutcome whole;
    if (first.json) {
        whole = combine_context_results(results, fleet_form(first));
    } else {
        account += pending;
        // `pending` holds just what has not been written yet. Once output has failed, the text
        // starts again from the first heading, so that the account is complete wherever it ends
        // up.
        whole.text = output_gone ? account : pending;
        whole.notes = fleet_closing_line(results);
    }
    // Overrides the status chosen by combine_context_results, which knows nothing of changes made
    // in earlier contexts.
    whole.status = status;
    whole.account = true;
    return whole;
}

}  // namespace admin_cli
