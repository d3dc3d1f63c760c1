#pragma once
// `user offboard`: reads who the users are and where they belong, shows the steps, asks as apply
// asks, then sends the steps over one connection and accounts for each as apply does.

#include "cli/execute.hpp"
#include "command/args.hpp"

namespace boost::asio {
class io_context;
}

namespace admin_cli {

CommandOutcome run_offboard(const Args& args, const OffboardCommand& command, boost::asio::io_context& io);

}  // namespace admin_cli
