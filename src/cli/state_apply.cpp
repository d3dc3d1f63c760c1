#include "cli/action_run.hpp"
#include "cli/journal_setup.hpp"
#include "cli/run_setup.hpp"
#include "cli/state_apply.hpp"
#include "cli/state_commands.hpp"
#include "cli/state_confirm.hpp"
#include "cli/state_inputs.hpp"
#include "cli/state_plan_file.hpp"
#include "output/plan_report.hpp"
#include "state/action_check.hpp"
#include "state/plan.hpp"

namespace admin_cli {
namespace {

void refuse_guarded(const Plan& plan) {
    if (!plan.guards.empty()) throw PlanGuarded("nothing was changed:", plan.guards);
}

// Goes on only on "yes" typed at the terminal; anything else ends the run before any change.
void ask_operator(const Plan& plan, const PlanView& view) {
    ask_before_changes(plan_text(plan, view), "apply");
}

// Standard output carries the plan before the outcome, unless the operator already saw it on
// the terminal.
CommandOutcome send_plan(const Args& args, const ApplyCommand& command, Run& run, AdminApi& api, const Plan& plan,
                         bool shown_on_terminal, boost::asio::io_context& io) {
    ActionRunText text;
    if (!args.json && !shown_on_terminal) text.shown_first = plan_text(plan);
    return run_and_report(args, api, plan.actions, text, io, lanes_of(run, command.parallelism));
}

CommandOutcome apply_file(const Args& args, const ApplyCommand& command, boost::asio::io_context& io) {
    const StateFile file = read_state_file(*command.file);
    const PlanView view{command.scope.show_kept};
    Run run = build_run(args, io);
    AdminApi api{run.client};
    const auto journal = open_journal(args, run);
    api.observe_changes(journal.get());
    const Plan plan = plan_state_apply(api, file, command);
    if (plan.actions.empty()) return CommandOutcome{args.json ? plan_json(plan) : plan_text(plan, view)};
    if (!command.yes) {
        ask_operator(plan, view);
        refuse_if_changed(api, plan);
    }
    return send_plan(args, command, run, api, plan, !command.yes, io);
}

// A saved plan is judged again as a fresh one would be: made against exactly what the gateway
// holds, every action still sensible, and no guard met that it was not saved with.
CommandOutcome apply_saved(const Args& args, const ApplyCommand& command, boost::asio::io_context& io) {
    const SavedPlan saved = read_saved_plan_file(*command.plan);
    Run run = build_run(args, io);
    if (saved.url != run.configuration.config.url)
        throw CoreError::failed("the saved plan is stale: it was made for another gateway");
    AdminApi api{run.client};
    const auto journal = open_journal(args, run, saved_plan_actions_hash(saved));
    api.observe_changes(journal.get());
    const LiveState live = fetch_live_state(api);
    Plan plan;
    plan.fingerprint = live_fingerprint(live);
    if (plan.fingerprint != saved.fingerprint)
        throw CoreError::failed(
            "the saved plan is stale: the gateway's groups, users or apps changed since it was made");
    if (const auto refused = refused_actions(live, saved.actions, saved.scope); !refused.empty()) {
        std::string text = "the saved plan was refused; nothing was changed:";
        const char* separator = " ";
        for (const auto& line : refused) {
            text += separator + line;
            separator = "; ";
        }
        throw CoreError::failed(std::move(text));
    }
    plan.actions = saved.actions;
    plan.scope = saved.scope;
    Assessment assessment = assess_actions(live, plan.actions, plan.scope);
    plan.ended = std::move(assessment.ended);
    PlanOptions allowed;
    allowed.allowed = saved.acknowledged;
    acknowledge_guards(plan, std::move(assessment.guards), allowed);
    if (!plan.guards.empty())
        throw PlanGuarded("nothing was changed: the saved plan meets safety checks it was not saved with:",
                          plan.guards);
    if (plan.actions.empty()) return CommandOutcome{args.json ? plan_json(plan) : plan_text(plan)};
    return send_plan(args, command, run, api, plan, false, io);
}

}  // namespace

Plan plan_state_apply(AdminApi& api, const StateFile& file, const ApplyCommand& command) {
    const PlanOptions options = plan_options(command.prune, command.force, command.scope);
    const Plan plan = compute_plan(fetch_live_state(api), file.desired, options);
    refuse_guarded(plan);
    return plan;
}

// The plan was made from what the gateway held before the question; a change made meanwhile
// (another operator, another apply) would make it wrong.
void refuse_if_changed(AdminApi& api, const Plan& plan) {
    if (live_fingerprint(fetch_live_state(api)) != plan.fingerprint)
        throw CoreError::failed(
            "the gateway's groups or users changed while the plan was shown; nothing was "
            "changed (run apply again to plan anew)");
}

CommandOutcome run_apply(const Args& args, const ApplyCommand& command, boost::asio::io_context& io) {
    return with_json_failures(
        args, [&] { return command.plan ? apply_saved(args, command, io) : apply_file(args, command, io); });
}

}  // namespace admin_cli
