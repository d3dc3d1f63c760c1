#pragma once
// The actions of each phase sent over several connections at once, each driven by a thread of
// its own (a lane), while this thread reports them in order and watches for a stop.

#include "cli/state_actions.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace admin_cli {

// The phases of `actions`: maximal runs of consecutive actions of the same kind, as [begin, end).
std::vector<std::pair<std::size_t, std::size_t>> action_phases(std::span<const Action> actions);

// run_actions over up to `lanes.parallelism` further connections. None when no phase has two
// actions or no lane could be started, and nothing was sent.
std::optional<std::vector<ActionResult>> run_in_lanes(AdminApi& api, const std::vector<Action>& actions,
                                                      const ActionWatch& watch, const ActionLanes& lanes);

}  // namespace admin_cli
