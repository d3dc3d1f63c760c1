#pragma once

#include "config/client_config.hpp"
#include "config/config_shape.hpp"
#include "config/gateway/server.hpp"
#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

inline constexpr const char* kGatewayConfigPath = "/etc/holvane/config.toml";

// The settings together with where they came from.
struct LoadedConfiguration {
    std::string file;  // the file read: the path given, or the gateway's file
    ConfigShape shape = ConfigShape::Client;
    ClientConfig config;
    std::string directory;                     // what a relative key file is resolved against
    std::optional<std::string> written_key;    // the key file as the file writes it
    std::optional<AdminConfig> gateway_admin;  // the gateway file's admin section, as written
    std::string context;                       // the named context it was chosen by; empty without one
    std::optional<std::string> ca_file;        // that context's own trust store
};

// Neither the file named on the command line nor the gateway's own file exists: what to do
// about it differs from a file that exists but cannot be used.
class ConfigNotFound : public CoreError {
  public:
    ConfigNotFound(const std::string& config_path, const std::string& gateway_config_path);
};

// Finds, reads and parses the configuration file named on the command line (falling back to
// the gateway's own file) and derives the client settings from it. A document of neither
// shape fails with a ConfigShapeError, which carries the reasons; finding no file at either
// path fails with a ConfigNotFound. The key file of the result is absolute, resolved against
// the directory of `config_path`, or against the working directory when `config_path` has no
// directory part.
LoadedConfiguration load_configuration_details(const std::string& config_path,
                                               const std::string& gateway_config_path = kGatewayConfigPath);

// The settings alone, for a run that only needs them.
ClientConfig load_configuration(const std::string& config_path,
                                const std::string& gateway_config_path = kGatewayConfigPath);

}  // namespace admin_cli
