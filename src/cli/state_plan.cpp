#include "cli/run_setup.hpp"
#include "cli/state_commands.hpp"
#include "cli/state_inputs.hpp"
#include "cli/state_plan_file.hpp"
#include "output/plan_report.hpp"
#include "state/plan.hpp"

#include <algorithm>

namespace admin_cli {
namespace {

CommandOutcome plan_file(const Args& args, const PlanCommand& command, boost::asio::io_context& io) {
    // The file is read first: a typo in it needs no key and no gateway to be pointed out.
    const StateFile file = read_state_file(command.file);
    const PlanOptions options = plan_options(command.prune, false, command.scope);
    Run run = build_run(args, io);
    AdminApi api{run.client};
    const Plan plan = compute_plan(fetch_live_state(api), file.desired, options);
    if (command.out) {
        // Saved, a plan carries the guards it was allowed past and no others.
        if (!plan.guards.empty())
            throw PlanGuarded("the plan was not saved, since apply would refuse it:", plan.guards);
        std::vector<std::string> acknowledged;
        std::ranges::transform(plan.acknowledged, std::back_inserter(acknowledged), guard_key);
        write_saved_plan_file(*command.out, SavedPlan{run.configuration.config.url, file.hash, plan.fingerprint,
                                                      plan.scope, std::move(acknowledged), plan.actions});
    }
    int status = 0;
    if (command.detailed_exitcode) {
        status = !plan.guards.empty() ? kGuardsStop : !plan.actions.empty() ? kChangesPlanned : 0;
    }
    return CommandOutcome{args.json ? plan_json(plan) : plan_text(plan, PlanView{command.scope.show_kept}), status};
}

}  // namespace

CommandOutcome run_plan(const Args& args, const PlanCommand& command, boost::asio::io_context& io) {
    return with_json_failures(args, [&] { return plan_file(args, command, io); });
}

}  // namespace admin_cli
