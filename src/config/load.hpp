#pragma once

#include "config/client_config.hpp"

#include <string>

namespace admin_cli {

// Finds, reads and parses the configuration file named on the command line (falling back to
// the gateway's own file) and derives the client settings from it.
ClientConfig load_configuration(const std::string& config_path);

}  // namespace admin_cli
