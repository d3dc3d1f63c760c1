#include "cli/state_inputs.hpp"

#include "config/file_text.hpp"
#include "state/state_file.hpp"

namespace admin_cli {

StateFile read_state_file(const std::string& path) {
    const std::string text = read_file_bytes(path, kMaxStateFileSize);
    return StateFile{read_state_text(text), state_file_hash(text)};
}

LiveState fetch_accounts(AdminApi& api) {
    LiveState live;
    live.users = api.list_users();
    live.groups = api.list_groups();
    return live;
}

LiveState fetch_live_state(AdminApi& api) {
    LiveState live = fetch_accounts(api);
    live.apps = api.list_apps();
    return live;
}

}  // namespace admin_cli
