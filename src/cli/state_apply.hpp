#pragma once
// The steps of an apply from a state file that an apply across several contexts takes for each
// context: the plan made as apply makes it, and the check just before its changes are sent.

#include "cli/state_inputs.hpp"
#include "command/args.hpp"
#include "rpc/admin_api.hpp"
#include "state/plan.hpp"

namespace admin_cli {

// The plan of `file` against the gateway behind `api`; fails with PlanGuarded when a guard that
// was not lifted stops it.
Plan plan_state_apply(AdminApi& api, const StateFile& file, const ApplyCommand& command);

// Fails with Failed when the gateway no longer holds what `plan` was made from.
void refuse_if_changed(AdminApi& api, const Plan& plan);

}  // namespace admin_cli
