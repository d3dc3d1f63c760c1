#pragma once
// Carries out one command other than `version`, in the fixed order of steps, and returns the
// whole text for standard output.

#include "cli/args.hpp"

#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

std::string execute_command(const Args& args, boost::asio::io_context& io);

}  // namespace admin_cli
