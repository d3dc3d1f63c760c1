#include "cli/execute.hpp"

#include "config/load.hpp"
#include "core/error.hpp"

namespace admin_cli {

std::string execute_command(const Args& args, boost::asio::io_context&) {
    const ClientConfig config = load_configuration(args.config);
    (void)config;
    throw CoreError::not_implemented();
}

}  // namespace admin_cli
