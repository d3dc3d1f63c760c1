#pragma once

#include "core/duration.hpp"

#include <optional>
#include <string>

namespace admin_cli {

// What the rest of the program needs from the configuration file.
struct ClientConfig {
    std::optional<std::string> key_file;  // absolute after loading
    std::string url;                      // base URL of the gateway
    Duration timeout{10, 0};              // time-out of one admin request

    friend bool operator==(const ClientConfig&, const ClientConfig&) = default;
};

}  // namespace admin_cli
