#pragma once
// An action as JSON, the one form a saved plan and -j share: {"kind", "group", "user"} with
// only the names its kind takes.

#include "state/action.hpp"

#include <nlohmann/json.hpp>

namespace admin_cli {

nlohmann::json action_json(const Action& action);

}  // namespace admin_cli
