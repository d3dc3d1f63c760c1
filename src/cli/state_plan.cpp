#include "cli/run_setup.hpp"
#include "cli/state_commands.hpp"
#include "cli/state_inputs.hpp"
#include "cli/state_plan_file.hpp"
#include "output/plan_report.hpp"
#include "state/plan.hpp"

namespace admin_cli {
namespace {

// A saved plan is run without its guards being looked at again, so one that a guard stops is
// never saved; `apply FILE --force` is the way to make it.
void refuse_to_save_guarded(const Plan& plan) {
    if (!plan.guards.empty())
        throw CoreError::failed(with_guard_reasons("the plan was not saved, since apply would refuse it:", plan));
}

}  // namespace

std::string with_guard_reasons(std::string lead, const Plan& plan) {
    const char* separator = " ";
    for (const Guard& guard : plan.guards) {
        lead += separator + guard_text(guard);
        separator = "; ";
    }
    return lead;
}

CommandOutcome run_plan(const Args& args, const PlanCommand& command, boost::asio::io_context& io) {
    // The file is read first: a typo in it needs no key and no gateway to be pointed out.
    const StateFile file = read_state_file(command.file);
    Run run = build_run(args, io);
    AdminApi api{run.client};
    const Plan plan = compute_plan(fetch_live_state(api), file.desired, PlanOptions{command.prune, false});
    if (command.out) {
        refuse_to_save_guarded(plan);
        write_saved_plan_file(*command.out,
                              SavedPlan{run.configuration.config.url, file.hash, plan.fingerprint, plan.actions});
    }
    const int status = command.detailed_exitcode && !plan.actions.empty() ? kChangesPlanned : 0;
    return CommandOutcome{args.json ? plan_json(plan) : plan_text(plan), status};
}

}  // namespace admin_cli
