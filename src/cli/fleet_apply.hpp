#pragma once
// `apply FILE` across several contexts: the file is planned against every context at once, all
// plans are shown, the operator is asked once (by name for the contexts marked `confirm`), and
// then the contexts are changed one after another, in the order given, stopping at the first
// that does not finish. Contexts are never changed in parallel, so that a failure leaves the
// rest of the fleet untouched.

#include "cli/execute.hpp"
#include "command/args.hpp"

#include <vector>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// When a plan cannot be made for some context (it is down, a guard stops it), nothing is changed
// anywhere. The status is 0 when every context finished, else that of the first that did not,
// with 1 raised to 4 when an earlier context was changed.
CommandOutcome run_fleet_apply(const std::vector<Args>& runs, const ApplyCommand& command, boost::asio::io_context& io);

}  // namespace admin_cli
