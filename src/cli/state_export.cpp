#include "cli/run_setup.hpp"
#include "cli/state_commands.hpp"
#include "cli/state_inputs.hpp"
#include "state/export_text.hpp"

#include <chrono>

namespace admin_cli {
namespace {

Duration now_since_epoch() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return nanoseconds < 0 ? Duration{} : span_of_nanoseconds(static_cast<WideNanos>(nanoseconds));
}

}  // namespace

CommandOutcome run_export(const Args& args, boost::asio::io_context& io) {
    Run run = build_run(args, io);
    AdminApi api{run.client};
    const LiveState live = fetch_accounts(api);
    return CommandOutcome{export_state_text(live, run.configuration.config.url, now_since_epoch())};
}

}  // namespace admin_cli
