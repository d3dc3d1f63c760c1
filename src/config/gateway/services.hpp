#pragma once
// The gateway's connections to its database, its ml output and the platform bus.

#include "config/duration.hpp"

#include "config/toml.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace admin_cli {

struct DbConfig {
    std::string uri;
    std::uint32_t pool_size = 0;
    Duration timeout;

    friend bool operator==(const DbConfig&, const DbConfig&) = default;
};

struct MlConfig {
    std::optional<std::string> extractor_output;
    Duration window_size{30, 0};

    friend bool operator==(const MlConfig&, const MlConfig&) = default;
};

struct BusConfig {
    std::string path = "/opt/vantor4/var/bus.ipc";

    friend bool operator==(const BusConfig&, const BusConfig&) = default;
};

struct VapiConfig {
    std::string id = "holvane";
    BusConfig bus;
    Duration timeout{10, 0};

    friend bool operator==(const VapiConfig&, const VapiConfig&) = default;
};

DbConfig read_db_section(const toml::node& value);
MlConfig read_ml_section(const toml::node& value);
VapiConfig read_vapi_section(const toml::node& value);

}  // namespace admin_cli
