#pragma once
// The commands that keep groups, members and service users in a file: each fetches, asks,
// sends and reports; what to change is worked out by the state layer.

#include "cli/execute.hpp"
#include "command/args.hpp"
#include "state/plan.hpp"

#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// Exit status of `plan --detailed-exitcode` when the plan has changes.
inline constexpr int kChangesPlanned = 3;
// Exit status of an apply that stopped after it may have changed something.
inline constexpr int kStoppedPartway = 4;
// Exit status of `plan --detailed-exitcode` when a guard would stop the apply.
inline constexpr int kGuardsStop = 5;

CommandOutcome run_export(const Args& args, boost::asio::io_context& io);
CommandOutcome run_plan(const Args& args, const PlanCommand& command, boost::asio::io_context& io);
CommandOutcome run_apply(const Args& args, const ApplyCommand& command, boost::asio::io_context& io);

}  // namespace admin_cli
