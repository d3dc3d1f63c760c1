#pragma once
// The identifiers of the access review's finding kinds, stable once published: the review
// layer names its findings with them and the command line offers and checks them.

#include <string_view>

namespace admin_cli {

inline constexpr std::string_view kFindingKindIds[] = {
    "stale-user",         "inactive-in-group", "lonely-service-user", "unused-group", "unknown-allowed-group",
    "empty-allow-groups", "unknown-member",
};

}  // namespace admin_cli
