#pragma once
// What works in a configuration but is probably a mistake: `config check` and the doctor
// warn about it, a run does not.

#include "config/load.hpp"

#include <string>
#include <vector>

namespace admin_cli {

struct ConfigWarning {
    std::string key_path;  // where the file sets it: `key_file`, `admin.key_file`, `server.timeout`
    std::string text;

    friend bool operator==(const ConfigWarning&, const ConfigWarning&) = default;
};

// A relative key file (naming the directory it resolves against), a key file whose directory
// does not exist or, while the key is still to be created, cannot be written, and a request
// time-out under one second.
std::vector<ConfigWarning> config_warnings(const LoadedConfiguration& loaded);

}  // namespace admin_cli
