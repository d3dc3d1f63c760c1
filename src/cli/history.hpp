#pragma once
// `history`: the journal's changes with their outcomes, narrowed by time, user, group or run,
// written in any -o format as the list commands write theirs.

#include "cli/execute.hpp"
#include "command/args.hpp"

namespace admin_cli {

CommandOutcome run_history(const Args& args, const HistoryCommand& command);

}  // namespace admin_cli
