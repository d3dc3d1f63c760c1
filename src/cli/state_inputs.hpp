#pragma once
// What a plan is made from: the state file as written, and the gateway's state as its three
// list calls return it.

#include "cli/execute.hpp"
#include "command/args.hpp"
#include "output/plan_report.hpp"
#include "rpc/admin_api.hpp"
#include "state/desired_state.hpp"
#include "state/live_state.hpp"
#include "state/plan.hpp"

#include <string>

namespace admin_cli {

struct StateFile {
    DesiredState desired;
    std::string hash;  // of the bytes read, for a saved plan
};

// Io when the file cannot be read, InvalidData (with line and column) when it is malformed.
StateFile read_state_file(const std::string& path);

// The plan options of a command line; Failed for an --allow word that can lift no guard.
PlanOptions plan_options(bool prune, bool force, const PlanScopeOptions& given);

// With -j, a failure of plan or apply is written as JSON on standard output with status 1.
template <class Run>
CommandOutcome with_json_failures(const Args& args, Run run) {
    if (!args.json) return run();
    try {
        return run();
    } catch (const CoreError& error) {
        return CommandOutcome{failure_json(error), 1};
    }
}

// Users and groups: all that an export needs.
LiveState fetch_accounts(AdminApi& api);

// Users, groups and apps: all that a plan and its fingerprint need.
LiveState fetch_live_state(AdminApi& api);

}  // namespace admin_cli
