/*
 * Checks a plan's actions against the live state and the managed scope and returns one line of
 * text for each action it refuses; an empty result means none was refused. A first pass over the
 * list gathers the names it creates and deletes. A second pass judges each action in order against
 * those sets, the scope and a LiveLookup. The sets and the lookup hold views into the arguments,
 * so these must stay unchanged during the call.
 */
#include "state/action_check.hpp"

#include "core/error.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace admin_cli {
namespace {

using NameSet = std::unordered_set<std::string_view>;

// A DeleteGroup at index 0 begins `action 0 (delete_group group `: positions count from zero, and
// only the names the kind carries are shown.
std::string described(std::size_t index, const Action& action) {
    std::string text = "action " + std::to_string(index) + " (" + std::string{action_kind_name(action.kind)};
    if (action_takes_group(action.kind)) text += " group " + quote_escaped(action.group);
    if (action_takes_user(action.kind)) text += " user " + quote_escaped(action.user);
    return text + ')';
}

// Needs the names in ascending order; in an unsorted list a name that is present can be missed.
bool in(const std::vector<std::string>& sorted, std::string_view name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

// Indexes the live state by name. Its keys and group pointers refer into the LiveState given,
// which must outlive this object.
class LiveLookup {
  public:
    explicit LiveLookup(const LiveState& live) {
        for (const auto& user : live.users) users_.emplace(user.login, user.kind);
        for (const auto& group : live.groups) groups_.emplace(group.name, &group);
    }
    const UserKind* user(std::string_view login) const {
        const auto found = users_.find(login);
        return found == users_.end() ? nullptr : &found->second;
    }
    const GroupInfo* group(std::string_view name) const {
        const auto found = groups_.find(name);
        return found == groups_.end() ? nullptr : found->second;
    }
    // Not const: the first question about a group fills a set of its members that later ones
    // reuse. `fresh` is false from then on, even for a group without members.
    bool member(const GroupInfo& group, std::string_view user) {
        auto [members, fresh] = members_.try_emplace(group.name);
        if (fresh) members->second.insert(group.users.begin(), group.users.end());
        return members->second.contains(user);
    }

  private:
    std::unordered_map<std::string_view, UserKind> users_;
    std::unordered_map<std::string_view, const GroupInfo*> groups_;
    std::unordered_map<std::string_view, NameSet> members_;  // built per group as asked
};

}  // namespace

std::vector<std::string> refused_actions(const LiveState& live, const std::vector<Action>& actions,
                                         const ManagedScope& scope) {
    LiveLookup lookup{live};
    // Filled from the whole list before any action is judged, so an AddMember passes even when the
    // CreateGroup it relies on comes later.
    NameSet created_groups;
    NameSet created_users;
    NameSet deleted_groups;
    NameSet deleted_users;
    for (const auto& action : actions) {
        if (action.kind == ActionKind::CreateGroup) created_groups.insert(action.group);
        if (action.kind == ActionKind::CreateServiceUser) created_users.insert(action.user);
        if (action.kind == ActionKind::DeleteGroup) deleted_groups.insert(action.group);
        if (action.kind == ActionKind::DeleteServiceUser) deleted_users.insert(action.user);
    }
    std::vector<std::string> refused;
    std::set<std::tuple<ActionKind, std::string_view, std::string_view>> seen;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action& action = actions[i];
        const auto refuse = [&](std::string_view reason) {
            refused.push_back(described(i, action) + ": " + std::string{reason});
        };
        // The first of two equal actions is judged as usual; only the repeat is refused here.
        if (!seen.emplace(action.kind, action.group, action.user).second) {
            refuse("listed twice");
            continue;
        }
        // Membership changes are held to the scope by group alone, so their user may be one the
        // file does not manage.
        if (action_takes_group(action.kind) && !in(scope.groups, action.group)) {
            refuse("the group is outside what the plan's state file manages");
            continue;
        }
        if (!action_takes_group(action.kind) && !in(scope.service_users, action.user)) {
            refuse("the service user is outside what the plan's state file manages");
            continue;
        }
        // Null when the name is not live or the kind carries none.
        const GroupInfo* group = action_takes_group(action.kind) ? lookup.group(action.group) : nullptr;
        const UserKind* user = action_takes_user(action.kind) ? lookup.user(action.user) : nullptr;
        switch (action.kind) {
        case ActionKind::CreateGroup:
            if (action.group.empty())
                refuse("the gateway takes no empty name");
            else if (group != nullptr)
                refuse("the group exists already");
            break;
        case ActionKind::CreateServiceUser:
            if (action.user.empty())
                refuse("the gateway takes no empty name");
            else if (user != nullptr)
                refuse("a user of that name exists already");
            break;
        case ActionKind::AddMember:
            // Only the first reason found is given. A group the plan creates has no live entry, so
            // the member test is skipped for it.
            if (group == nullptr && !created_groups.contains(action.group))
                refuse("no such group");
            else if (deleted_groups.contains(action.group))
                refuse("the plan also deletes the group");
            else if (user == nullptr && !created_users.contains(action.user))
                refuse("no such user");
            else if (deleted_users.contains(action.user))
                refuse("the plan also deletes the user");
            else if (group != nullptr && lookup.member(*group, action.user))
                refuse("the user is a member already");
            break;
        case ActionKind::RemoveMember:
            // Groups the plan itself creates do not count here: they have no live members to
            // remove. The null test must come before `*group`.
            if (group == nullptr)
                refuse("no such group");
            else if (!lookup.member(*group, action.user))
                refuse("the user is not a member");
            else if (deleted_groups.contains(action.group))
                refuse("the plan also deletes the group");
            break;
        case ActionKind::DeleteServiceUser:
            // The kind is checked as well as the name, so that a regular user's login is refused
            // here.
            if (user == nullptr)
                refuse("no such user");
            else if (*user != UserKind::Svc)
                refuse("a regular user, not a service user");
            break;
        case ActionKind::DeleteGroup:
            if (group == nullptr) refuse("no such group");
            break;
        // action_kind_named yields none of these, but an Action built directly can hold one.
        case ActionKind::LockUser:
        case ActionKind::InvalidateUser:
        case ActionKind::DeleteUser:
            refuse("not a change a plan makes");
            break;
        }
    }
    return refused;
}

}  // namespace admin_cli
