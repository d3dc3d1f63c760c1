/*
 * Turns one action into a JSON object, asking its kind which name keys belong in it.
 */
#include "state/action_json.hpp"

namespace admin_cli {

nlohmann::json action_json(const Action& action) {
    nlohmann::json entry{{"kind", action_kind_name(action.kind)}};
    if (action_takes_group(action.kind)) entry["group"] = action.group;
    if (action_takes_user(action.kind)) entry["user"] = action.user;
    return entry;
}

}  // namespace admin_cli
