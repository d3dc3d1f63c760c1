#pragma once
// What a plan is made from: the state file as written, and the gateway's state as its three
// list calls return it.

#include "rpc/admin_api.hpp"
#include "state/desired_state.hpp"
#include "state/live_state.hpp"

#include <string>

namespace admin_cli {

struct StateFile {
    DesiredState desired;
    std::string hash;  // of the bytes read, for a saved plan
};

// Io when the file cannot be read, InvalidData (with line and column) when it is malformed.
StateFile read_state_file(const std::string& path);

// Users and groups: all that the fingerprint and an export need.
LiveState fetch_accounts(AdminApi& api);

// Users, groups and apps: all that a plan needs.
LiveState fetch_live_state(AdminApi& api);

}  // namespace admin_cli
