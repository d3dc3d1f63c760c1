/*
 * Turns a list of logins into the ordered actions that offboard them. plan_offboarding first
 * resolves each login against the live state through offboarded, which throws for an unknown one,
 * so no action is made unless all of them are known. It then walks the resolved users once per
 * step, which groups the actions by step and not by user.
 */
#include "state/offboard.hpp"

#include "config/near_key.hpp"
#include "core/error.hpp"
#include "core/terminal_text.hpp"

#include <algorithm>
#include <string_view>

namespace admin_cli {
namespace {

[[noreturn]] void refuse_unknown(const LiveState& live, const std::string& login) {
    std::vector<std::string_view> logins;
    for (const UserInfo& user : live.users) logins.push_back(user.login);
    std::string message = "Unknown user '" + terminal_safe_text(login) + "'";
    const auto near = near_key(login, logins);
    message += near ? "; did you mean '" + terminal_safe_text(*near) + "'?" : std::string{"."};
    throw CoreError::failed(message + " Nothing was changed");
}

OffboardedUser offboarded(const LiveState& live, const std::string& login) {
    const auto user = std::ranges::find(live.users, login, &UserInfo::login);
    if (user == live.users.end()) refuse_unknown(live, login);
    OffboardedUser out{login, user->kind, {}};
    // The group list is what removals act on; a user's own list may lag behind it.
    for (const GroupInfo& group : live.groups)
        if (std::ranges::find(group.users, login) != group.users.end()) out.groups.push_back(group.name);
    // Sorting makes the removals independent of the gateway's list order, and a group listed twice
    // must not give the same removal twice.
    std::ranges::sort(out.groups);
    out.groups.erase(std::unique(out.groups.begin(), out.groups.end()), out.groups.end());
    return out;
}

}  // namespace

OffboardPlan plan_offboarding(const LiveState& live, const std::vector<std::string>& logins, bool keep) {
    OffboardPlan plan;
    for (const std::string& login : logins) {
        // A login named again is skipped, so its steps are not planned twice; the first mention
        // sets its place.
        if (std::ranges::find(plan.users, login, &OffboardedUser::login) != plan.users.end()) continue;
        plan.users.push_back(offboarded(live, login));
    }
    if (keep)
        for (const OffboardedUser& user : plan.users)
            if (user.kind == UserKind::Reg) plan.actions.push_back({ActionKind::LockUser, {}, user.login});
    // Without `keep` this is the first step; with it, the locks are already in the list.
    for (const OffboardedUser& user : plan.users) plan.actions.push_back({ActionKind::InvalidateUser, {}, user.login});
    for (const OffboardedUser& user : plan.users)
        for (const std::string& group : user.groups)
            plan.actions.push_back({ActionKind::RemoveMember, group, user.login});
    if (!keep)
        for (const OffboardedUser& user : plan.users)
            plan.actions.push_back(
                {user.kind == UserKind::Reg ? ActionKind::DeleteUser : ActionKind::DeleteServiceUser, {}, user.login});
    return plan;
}

}  // namespace admin_cli
