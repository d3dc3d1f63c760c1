#pragma once

#include "config/client_config.hpp"
#include "config/gateway/server.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

inline constexpr const char* kGatewayConfigPath = "/etc/holvane/config.toml";

// Which of the two shapes a configuration file turned out to have.
enum class ConfigShape { Client, Gateway };

// "client" or "gateway", as the log and the configuration report write it.
std::string_view shape_name(ConfigShape shape);

// The settings together with where they came from.
struct LoadedConfiguration {
    std::string file;  // the file read: the path given, or the gateway's file
    ConfigShape shape;
    ClientConfig config;
    std::optional<AdminConfig> gateway_admin;  // the gateway file's admin section, as written
};

// Finds, reads and parses the configuration file named on the command line (falling back to
// the gateway's own file) and derives the client settings from it. The key file of the
// result is absolute, resolved against the directory of `config_path`, or against the
// working directory when `config_path` has no directory part.
LoadedConfiguration load_configuration_details(const std::string& config_path,
                                               const std::string& gateway_config_path = kGatewayConfigPath);

// The settings alone, for a run that only needs them.
ClientConfig load_configuration(const std::string& config_path,
                                const std::string& gateway_config_path = kGatewayConfigPath);

}  // namespace admin_cli
