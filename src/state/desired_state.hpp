#pragma once
// What a state file asks for: the service users that must exist, the groups with their member
// lists, and which objects outside the file --prune may delete.

#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct DesiredGroup {
    std::string name;
    std::vector<std::string> members;  // as written; no name twice
    // False: the listed members are added, members outside the list stay.
    bool exclusive = true;
    friend bool operator==(const DesiredGroup&, const DesiredGroup&) = default;
};

// Glob patterns (`*` any run of bytes, `?` one byte, everything else itself).
struct PruneScope {
    std::vector<std::string> groups;
    std::vector<std::string> service_users;
    friend bool operator==(const PruneScope&, const PruneScope&) = default;
};

struct DesiredState {
    std::vector<std::string> service_users;  // as written; no name twice
    std::vector<DesiredGroup> groups;        // byte-sorted by name (TOML keys are unique)
    std::optional<PruneScope> prune;         // absent without a [prune] table
    bool skip_missing = false;               // `missing = "skip"`: missing members are left out
    friend bool operator==(const DesiredState&, const DesiredState&) = default;
};

}  // namespace admin_cli
