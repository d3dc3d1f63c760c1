#include "state/plan.hpp"

#include "config/near_key.hpp"
#include "core/ascii.hpp"
#include "core/name_glob.hpp"
#include "state/live_checks.hpp"
#include "state/unicode_names.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace admin_cli {
namespace {

using NameSet = std::unordered_set<std::string_view>;

// A plan deletes or removes this many objects without question, whatever the share.
constexpr std::size_t kRemovalsAlwaysAllowed = 10;

// Edit distances one plan may compute for suggestions (about 0.2 s): every missing name gets its
// search on a gateway of a few thousand users; on one of 100,000 only the first few do, and the
// rest (a file meant for another gateway, most likely) are listed without.
constexpr std::size_t kNearComparisonBudget = 500'000;

std::string quoted(std::string_view name) {
    return '`' + distinguishable(name) + '`';
}

struct LiveIndex {
    std::unordered_map<std::string_view, UserKind> users;
    std::unordered_map<std::string_view, const GroupInfo*> groups;

    explicit LiveIndex(const LiveState& live) {
        users.reserve(live.users.size());
        for (const auto& user : live.users) users.emplace(user.login, user.kind);
        groups.reserve(live.groups.size());
        for (const auto& group : live.groups) groups.emplace(group.name, &group);
    }
};

// Finds the live name a missing member was probably meant to be. Built only when some member
// is missing, so a sound file pays nothing for it.
class Suggester {
  public:
    Suggester(const LiveState& live, const std::vector<std::string>& declared) {
        for (const auto& user : live.users) add(user.login);
        for (const auto& name : declared) add(name);
        for (auto& [folded, names] : by_folded_) std::sort(names.begin(), names.end());
        for (auto& [length, names] : by_length_) std::sort(names.begin(), names.end());
    }

    std::optional<std::string> operator()(std::string_view missing) {
        if (const auto same = by_folded_.find(lookalike_key(missing)); same != by_folded_.end()) {
            return std::string{same->second.front()};
        }
        // Two edits change the length by two at most; the shorter and then the byte-smaller of
        // equally near names is taken.
        std::vector<std::string_view> candidates;
        for (std::size_t length = missing.size() > 2 ? missing.size() - 2 : 0; length <= missing.size() + 2; ++length) {
            if (const auto bucket = by_length_.find(length); bucket != by_length_.end()) {
                candidates.insert(candidates.end(), bucket->second.begin(), bucket->second.end());
            }
        }
        if (candidates.size() > budget_) return std::nullopt;
        budget_ -= candidates.size();
        if (const auto near = near_key(missing, candidates)) return std::string{*near};
        return std::nullopt;
    }

  private:
    void add(std::string_view name) {
        by_folded_[lookalike_key(name)].push_back(name);
        by_length_[name.size()].push_back(name);
    }

    std::unordered_map<std::string, std::vector<std::string_view>> by_folded_;
    std::unordered_map<std::size_t, std::vector<std::string_view>> by_length_;
    std::size_t budget_ = kNearComparisonBudget;
};

void refuse_unplannable(const LiveState& live, const LiveIndex& index, const DesiredState& desired,
                        const NameSet& declared) {
    std::vector<std::string> regular_users;
    for (const auto& name : desired.service_users) {
        if (const auto user = index.users.find(name); user != index.users.end() && user->second == UserKind::Reg) {
            regular_users.push_back(name);
        }
    }
    std::vector<MissingMember> missing;
    NameSet missing_names;
    std::optional<StrayMembers> stray;          // only looked for when a member is not a user
    for (const auto& group : desired.groups) {  // byte order, so each name names its first group
        for (const auto& member : group.members) {
            if (index.users.contains(member) || declared.contains(member)) continue;
            if (!stray) stray.emplace(live);
            if (stray->contains(group.name, member)) continue;
            if (missing_names.insert(member).second) missing.push_back({member, group.name, std::nullopt});
        }
    }
    if (missing.empty() && regular_users.empty()) return;
    std::sort(regular_users.begin(), regular_users.end());
    std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!missing.empty()) {
        Suggester suggest{live, desired.service_users};
        for (auto& member : missing) member.suggestion = suggest(member.name);
    }
    throw PlanRefused{std::move(missing), std::move(regular_users)};
}

// Each name once, in byte order.
std::vector<std::string_view> sorted_names(const std::vector<std::string>& names) {
    std::vector<std::string_view> out{names.begin(), names.end()};
    if (!std::is_sorted(out.begin(), out.end())) std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A member list as one key, for finding lists that are equal as sets.
std::string member_list_key(std::vector<std::string_view> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string key;
    for (const auto name : names) {
        key += std::to_string(name.size());
        key += ':';
        key += name;
    }
    return key;
}

struct Removed {
    std::string_view name;
    std::vector<std::string_view> members;  // a group's users, or a service user's groups
};

// Pairs each created object with a removed one (or, for case, a kept one) that it likely
// renames: first a name that differs only in ASCII case, else a removed object with the same
// non-empty member list. Each removed object is paired once.
void mark_renames(bool is_group, const std::vector<Removed>& removed, const std::vector<std::string_view>& kept,
                  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& created,
                  std::vector<RenameMark>& marks) {
    std::unordered_map<std::string, std::vector<std::string_view>> by_folded;
    std::unordered_map<std::string, std::vector<std::string_view>> by_members;
    for (const auto& object : removed) {
        by_folded[lookalike_key(object.name)].push_back(object.name);
        if (!object.members.empty()) by_members[member_list_key(object.members)].push_back(object.name);
    }
    for (const auto name : kept) by_folded[lookalike_key(name)].push_back(name);
    for (auto* map : {&by_folded, &by_members}) {
        for (auto& [key, names] : *map) {
            std::sort(names.begin(), names.end());
            std::reverse(names.begin(), names.end());  // the byte-smallest is taken first, from the back
        }
    }
    NameSet paired;
    auto take = [&](std::vector<std::string_view>& names) -> std::optional<std::string_view> {
        while (!names.empty() && paired.contains(names.back())) names.pop_back();
        if (names.empty()) return std::nullopt;
        paired.insert(names.back());
        return names.back();
    };
    for (const auto& [name, members] : created) {
        if (auto same = by_folded.find(lookalike_key(name)); same != by_folded.end()) {
            if (const auto from = take(same->second)) {
                const auto reason = ascii_lowercase(*from) == ascii_lowercase(name) ? RenameReason::CaseOnly
                                                                                    : RenameReason::Normalization;
                marks.push_back({is_group, std::string{*from}, std::string{name}, reason});
                continue;
            }
        }
        if (members.empty()) continue;
        if (auto same = by_members.find(member_list_key(members)); same != by_members.end()) {
            if (const auto from = take(same->second)) {
                marks.push_back({is_group, std::string{*from}, std::string{name}, RenameReason::EqualMembers});
            }
        }
    }
}

}  // namespace

PlanRefused::PlanRefused(std::vector<MissingMember> missing, std::vector<std::string> regular_users)
    : CoreError(ErrorKind::Failed,
                [&] {
                    std::string text = "the state file cannot be planned";
                    if (!missing.empty()) {
                        text += "; members neither on the gateway nor in service_users:";
                        const char* separator = " ";
                        for (const auto& member : missing) {
                            text += separator + quoted(member.name) + " (in group " + quoted(member.group);
                            if (member.suggestion) text += "; did you mean " + quoted(*member.suggestion) + '?';
                            text += ')';
                            separator = ", ";
                        }
                    }
                    if (!regular_users.empty()) {
                        text += "; service_users that are regular users on the gateway:";
                        const char* separator = " ";
                        for (const auto& name : regular_users) {
                            text += separator + quoted(name);
                            separator = ", ";
                        }
                    }
                    return text;
                }()),
      missing_(std::move(missing)),
      regular_users_(std::move(regular_users)) {}

std::string guard_text(const Guard& guard) {
    switch (guard.kind) {
    case GuardKind::MassRemoval:
        return "the plan removes or deletes " + std::to_string(guard.removals) + " of " +
               std::to_string(guard.live_total) + " live memberships, groups and service users in scope (more than " +
               std::to_string(kRemovalsAlwaysAllowed) + " and more than a quarter)";
    case GuardKind::GroupNamedByApp: {
        std::string text = "the plan deletes group " + quoted(guard.group) + ", which app";
        text += guard.apps.size() == 1 ? " " : "s ";
        const char* separator = "";
        for (const auto& app : guard.apps) {
            text += separator + quoted(app);
            separator = ", ";
        }
        return text + (guard.apps.size() == 1 ? " allows" : " allow");
    }
    case GuardKind::PruneDeclaresNothing:
        return "--prune with a state file that declares no group and no service user";
    case GuardKind::PruneWithoutScope:
        return "--prune with a state file that has no [prune] table";
    }
    return {};
}

PlanSummary summarize(const std::vector<Action>& actions) {
    PlanSummary summary;
    for (const auto& action : actions) {
        switch (action.kind) {
        case ActionKind::CreateGroup:
            ++summary.groups_created;
            break;
        case ActionKind::CreateServiceUser:
            ++summary.service_users_created;
            break;
        case ActionKind::AddMember:
            ++summary.members_added;
            break;
        case ActionKind::RemoveMember:
            ++summary.members_removed;
            break;
        case ActionKind::DeleteServiceUser:
            ++summary.service_users_deleted;
            break;
        case ActionKind::DeleteGroup:
            ++summary.groups_deleted;
            break;
        }
    }
    return summary;
}

Plan compute_plan(const LiveState& live, const DesiredState& desired, const PlanOptions& options) {
    check_live_lists(live);
    const LiveIndex index{live};
    NameSet declared{desired.service_users.begin(), desired.service_users.end()};
    refuse_unplannable(live, index, desired, declared);

    const bool pruning = options.prune && desired.prune.has_value();
    static const PruneScope kNoScope;
    const PruneScope& scope = pruning ? *desired.prune : kNoScope;
    NameSet desired_groups;
    NameSet referenced;  // members the file names: never deleted as unlisted service users
    for (const auto& group : desired.groups) {
        desired_groups.insert(group.name);
        if (!scope.service_users.empty()) referenced.insert(group.members.begin(), group.members.end());
    }

    Plan plan;
    plan.fingerprint = live_fingerprint(live);
    auto& actions = plan.actions;

    // Service users first, as group memberships depend on which of them go.
    NameSet deleted_users;
    std::size_t users_in_scope = 0;
    std::vector<std::string_view> kept_users;
    for (const auto& user : live.users) {
        if (user.kind != UserKind::Svc) continue;
        if (declared.contains(user.login)) {
            ++users_in_scope;
        } else if (any_glob_matches(scope.service_users, user.login)) {
            ++users_in_scope;
            if (referenced.contains(user.login)) {
                kept_users.push_back(user.login);
            } else if (deleted_users.insert(user.login).second) {
                actions.push_back({ActionKind::DeleteServiceUser, {}, user.login});
            }
        } else {
            kept_users.push_back(user.login);
        }
    }
    for (const auto& name : desired.service_users) {
        if (!index.users.contains(name)) actions.push_back({ActionKind::CreateServiceUser, {}, name});
    }

    std::size_t live_memberships = 0;
    std::size_t removed_memberships = 0;  // one by one, or with their group or user
    std::vector<Removed> removed_groups;
    NameSet deleted_groups;
    std::vector<std::string_view> kept_groups;
    std::unordered_map<std::string_view, std::vector<std::string_view>> groups_of_deleted_user;
    std::vector<Guard> app_guards;
    std::unordered_map<std::string_view, std::vector<std::string_view>> apps_allowing;
    if (pruning) {
        for (const auto& app : live.apps) {
            for (const auto& group : app.allow_groups) apps_allowing[group].push_back(app.name);
        }
    }
    for (const auto& group : live.groups) {
        live_memberships += group.users.size();
        if (desired_groups.contains(group.name)) continue;
        if (!any_glob_matches(scope.groups, group.name)) {
            kept_groups.push_back(group.name);
            for (const auto& member : group.users) {
                if (deleted_users.contains(member)) {
                    ++removed_memberships;
                    groups_of_deleted_user[member].push_back(group.name);
                }
            }
            continue;
        }
        if (!deleted_groups.insert(group.name).second) continue;
        actions.push_back({ActionKind::DeleteGroup, group.name, {}});
        removed_memberships += group.users.size();
        removed_groups.push_back({group.name, {group.users.begin(), group.users.end()}});
        if (const auto apps = apps_allowing.find(group.name); apps != apps_allowing.end()) {
            Guard guard{GuardKind::GroupNamedByApp, 0, 0, group.name, {apps->second.begin(), apps->second.end()}};
            std::sort(guard.apps.begin(), guard.apps.end());
            guard.apps.erase(std::unique(guard.apps.begin(), guard.apps.end()), guard.apps.end());
            app_guards.push_back(std::move(guard));
        }
    }

    std::unordered_map<std::string_view, std::vector<std::string_view>> groups_of_created_user;
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> created_groups;
    for (const auto& group : desired.groups) {
        const auto existing = index.groups.find(group.name);
        const GroupInfo* live_group = existing == index.groups.end() ? nullptr : existing->second;
        if (live_group == nullptr) {
            actions.push_back({ActionKind::CreateGroup, group.name, {}});
            created_groups.emplace_back(group.name,
                                        std::vector<std::string_view>{group.members.begin(), group.members.end()});
        }
        for (const auto& member : group.members) {
            if (declared.contains(member) && !index.users.contains(member)) {
                groups_of_created_user[member].push_back(group.name);
            }
        }
        // Both lists sorted and merged: no set per group.
        const auto wanted = sorted_names(group.members);
        const auto present = live_group == nullptr ? std::vector<std::string_view>{} : sorted_names(live_group->users);
        std::size_t w = 0;
        std::size_t p = 0;
        while (w < wanted.size() || p < present.size()) {
            if (p == present.size() || (w < wanted.size() && wanted[w] < present[p])) {
                actions.push_back({ActionKind::AddMember, group.name, std::string{wanted[w++]}});
                continue;
            }
            if (w < wanted.size() && wanted[w] == present[p]) {
                ++w;
                ++p;
                continue;
            }
            const std::string_view member = present[p++];
            if (deleted_users.contains(member)) {
                // It goes with its user; counted once as such.
                ++removed_memberships;
                groups_of_deleted_user[member].push_back(group.name);
            } else if (group.exclusive) {
                ++removed_memberships;
                actions.push_back({ActionKind::RemoveMember, group.name, std::string{member}});
            }
        }
    }

    std::sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) {
        return std::tie(a.kind, a.group, a.user) < std::tie(b.kind, b.group, b.user);
    });
    actions.erase(std::unique(actions.begin(), actions.end()), actions.end());

    std::sort(kept_groups.begin(), kept_groups.end());
    kept_groups.erase(std::unique(kept_groups.begin(), kept_groups.end()), kept_groups.end());
    std::sort(kept_users.begin(), kept_users.end());
    kept_users.erase(std::unique(kept_users.begin(), kept_users.end()), kept_users.end());
    plan.kept_groups.assign(kept_groups.begin(), kept_groups.end());
    plan.kept_service_users.assign(kept_users.begin(), kept_users.end());

    std::sort(removed_groups.begin(), removed_groups.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    mark_renames(true, removed_groups, kept_groups, created_groups, plan.renames);
    std::vector<Removed> removed_users;
    for (const auto& action : actions) {
        if (action.kind == ActionKind::DeleteServiceUser) {
            removed_users.push_back({action.user, groups_of_deleted_user[action.user]});
        }
    }
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> created_users;
    for (const auto& action : actions) {
        if (action.kind == ActionKind::CreateServiceUser) {
            created_users.emplace_back(action.user, groups_of_created_user[action.user]);
        }
    }
    mark_renames(false, removed_users, kept_users, created_users, plan.renames);
    std::sort(plan.renames.begin(), plan.renames.end(), [](const RenameMark& a, const RenameMark& b) {
        return std::tuple{!a.is_group, a.from, a.to} < std::tuple{!b.is_group, b.from, b.to};
    });

    if (options.force) return plan;
    // Every live object the plan makes disappear counts, memberships that go with their group
    // or user included: deleting five large groups is as drastic as emptying them.
    const std::size_t removals = removed_memberships + removed_groups.size() + deleted_users.size();
    const std::size_t live_total = live_memberships + live.groups.size() + users_in_scope;
    if (removals > kRemovalsAlwaysAllowed && 4 * removals > live_total) {
        plan.guards.push_back({GuardKind::MassRemoval, removals, live_total, {}, {}});
    }
    std::sort(app_guards.begin(), app_guards.end(), [](const auto& a, const auto& b) { return a.group < b.group; });
    for (auto& guard : app_guards) plan.guards.push_back(std::move(guard));
    if (options.prune && desired.groups.empty() && desired.service_users.empty()) {
        plan.guards.push_back({GuardKind::PruneDeclaresNothing, 0, 0, {}, {}});
    }
    if (options.prune && !desired.prune) plan.guards.push_back({GuardKind::PruneWithoutScope, 0, 0, {}, {}});
    return plan;
}

}  // namespace admin_cli
