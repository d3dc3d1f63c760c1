/*
 * Lists the users and groups of the run's gateway and returns them as state text, made with the
 * configured URL and the current time.
 */
#include "cli/run_setup.hpp"
#include "cli/state_commands.hpp"
#include "cli/state_inputs.hpp"
#include "core/civil_time.hpp"
#include "state/export_text.hpp"

namespace admin_cli {

CommandOutcome run_export(const Args& args, boost::asio::io_context& io) {
    Run run = build_run(args, io);
    AdminApi api{run.client};
    const LiveState live = fetch_accounts(api);
    return CommandOutcome{export_state_text(live, run.configuration.config.url, now_since_epoch())};
}

}  // namespace admin_cli
