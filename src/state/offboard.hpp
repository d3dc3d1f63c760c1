#pragma once
// Offboarding as a list of changes: for each user, what the gateway holds of them and the steps
// that leave nothing of it, ordered so that a run never lets the account act in between.

#include "rpc/records.hpp"
#include "state/action.hpp"
#include "state/live_state.hpp"

#include <string>
#include <vector>

namespace admin_cli {

struct OffboardedUser {
    std::string login;
    UserKind kind = UserKind::Reg;
    std::vector<std::string> groups;  // byte order
};

struct OffboardPlan {
    std::vector<OffboardedUser> users;  // in the order named, each once
    // Step by step across the users: every lock, every invalidation, every removal from a group,
    // every deletion. Each user's own order is kept, and each run of one kind touches distinct
    // (group, user) pairs, so its changes may be sent together.
    std::vector<Action> actions;
};

// Without `keep`: invalidate, remove from every group, delete. With `keep`: a regular user is
// first locked with a random password (a service user never: a password would make it a regular
// user), then invalidated and removed from every group, and stays. Fails with Failed, before
// anything is sent, for a name the gateway does not know, with the name probably meant.
OffboardPlan plan_offboarding(const LiveState& live, const std::vector<std::string>& logins, bool keep);

}  // namespace admin_cli
