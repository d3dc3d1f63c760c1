#pragma once

#include "config/client_config.hpp"

#include <string>

namespace admin_cli {

inline constexpr const char* kGatewayConfigPath = "/etc/holvane/config.toml";

// Finds, reads and parses the configuration file named on the command line (falling back to
// the gateway's own file) and derives the client settings from it. The key file of the
// result is absolute, resolved against the directory of `config_path`.
ClientConfig load_configuration(const std::string& config_path,
                                const std::string& gateway_config_path = kGatewayConfigPath);

}  // namespace admin_cli
