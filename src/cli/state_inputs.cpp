/*
 * Gathers the two sides of a plan, the state file's content and the gateway's lists, and checks
 * the options that steer their comparison.
 */
#include "cli/state_inputs.hpp"

#include "config/file_text.hpp"
#include "state/state_file.hpp"

namespace admin_cli {

// Parsed content and hash come from the same single read, so they cannot describe different
// versions of the file.
StateFile read_state_file(const std::string& path) {
    const std::string text = read_file_bytes(path, kMaxStateFileSize);
    return StateFile{read_state_text(text), state_file_hash(text)};
}

PlanOptions plan_options(bool prune, bool force, const PlanScopeOptions& given) {
    // The first unknown word ends the command, before any options are returned.
    for (const auto& word : given.allow) {
        if (!is_guard_word(word))
            throw CoreError::failed("--allow " + quote_escaped(word) +
                                    " names no safety check; give the word the plan prints after --allow");
    }
    return PlanOptions{prune, force, given.allow, given.targets, given.skip_missing};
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
