/*
 * Weighs a list of actions against the live state and puts the resulting guards into words.
 * assess_actions first tallies the actions, then walks the live groups, users and apps against
 * those tallies, collecting ended memberships and guards, and sorts both so that the outcome does
 * not hang on hash order. guard_key, allows and is_guard_word share one set of word constants, so
 * the key shown for a guard is also a word that lifts it. The two prune guards have text and keys
 * here, but assess_actions does not raise them: they depend on the file and options, not on the
 * actions.
 */
#include "state/plan_guards.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace admin_cli {
namespace {

using NameSet = std::unordered_set<std::string_view>;

// A plan deletes or removes this many objects without question, whatever the share.
constexpr std::size_t kRemovalsAlwaysAllowed = 10;
// A group larger than this is guarded once it loses more than half its members.
constexpr std::size_t kLargeGroup = 10;

constexpr std::string_view kMassRemoval = "mass-removal:";
constexpr std::string_view kAppGroup = "app-group:";
constexpr std::string_view kGroupLoss = "group-loss:";
constexpr std::string_view kDeclaresNothing = "prune-declares-nothing";
constexpr std::string_view kWithoutScope = "prune-without-scope";

std::string quoted(std::string_view name) {
    return '`' + std::string{name} + '`';
}

// Empty if the prefix is absent or the rest is not wholly a decimal number that fits size_t:
// "mass-removal:40" gives 40, while "mass-removal:", "mass-removal:4x" and "mass-removal:-4" give
// nothing. The end check is needed because from_chars stops at the first foreign character without
// an error.
std::optional<std::size_t> count_after(std::string_view word, std::string_view prefix) {
    if (!word.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = word.substr(prefix.size());
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return count;
}

bool allows(std::string_view word, const Guard& guard) {
    switch (guard.kind) {
    // The number is a ceiling, not an exact match: "mass-removal:40" lifts a removal of 35 or 40,
    // but not one of 41. The other kinds need the whole word to be equal, group name included.
    case GuardKind::MassRemoval: {
        const auto limit = count_after(word, kMassRemoval);
        return limit && guard.removals <= *limit;
    }
    case GuardKind::GroupNamedByApp:
    case GuardKind::GroupLosesMembers:
    case GuardKind::PruneDeclaresNothing:
    case GuardKind::PruneWithoutScope:
        return word == guard_key(guard);
    }
    return false;
}

}  // namespace

std::string guard_text(const Guard& guard) {
    switch (guard.kind) {
    case GuardKind::MassRemoval:
        return "the plan removes or deletes " + std::to_string(guard.removals) + " of " +
               std::to_string(guard.live_total) + " live memberships, groups and service users in scope (more than " +
               std::to_string(kRemovalsAlwaysAllowed) + " and more than a quarter)";
    case GuardKind::GroupNamedByApp: {
        std::string text = "the plan deletes group " + quoted(guard.group) + ", which app";
        text += guard.apps.size() == 1 ? " " : "s ";
        // Empty before the first app, so commas stand only between names: one app reads "which app
        // `a` allows", two read "which apps `a`, `b` allow".
        const char* separator = "";
        for (const auto& app : guard.apps) {
            text += separator + quoted(app);
            separator = ", ";
        }
        return text + (guard.apps.size() == 1 ? " allows" : " allow");
    }
    case GuardKind::GroupLosesMembers:
        return "group " + quoted(guard.group) + " loses " + std::to_string(guard.removals) + " of its " +
               std::to_string(guard.live_total) + (guard.live_total == 1 ? " member" : " members");
    case GuardKind::PruneDeclaresNothing:
        return "--prune with a state file that declares no group and no service user";
    case GuardKind::PruneWithoutScope:
        return "--prune with a state file that has no [prune] table";
    }
    return {};
}

std::string guard_key(const Guard& guard) {
    switch (guard.kind) {
    case GuardKind::MassRemoval:
        return std::string{kMassRemoval} + std::to_string(guard.removals);
    case GuardKind::GroupNamedByApp:
        return std::string{kAppGroup} + guard.group;
    case GuardKind::GroupLosesMembers:
        return std::string{kGroupLoss} + guard.group;
    case GuardKind::PruneDeclaresNothing:
        return std::string{kDeclaresNothing};
    case GuardKind::PruneWithoutScope:
        return std::string{kWithoutScope};
    }
    return {};
}

bool guard_allowed(const std::vector<std::string>& allowed, const Guard& guard) {
    return std::ranges::any_of(allowed, [&](const std::string& word) { return allows(word, guard); });
}

// Checks the form alone. After "app-group:" or "group-loss:" any name passes, whether or not such
// a group exists; only the mass removal word has its tail parsed.
bool is_guard_word(std::string_view word) {
    return count_after(word, kMassRemoval).has_value() || word.starts_with(kAppGroup) || word.starts_with(kGroupLoss) ||
           word == kDeclaresNothing || word == kWithoutScope;
}

Assessment assess_actions(const LiveState& live, const std::vector<Action>& actions, const ManagedScope& scope) {
    // These sets and the map hold views into the strings of `actions`, so they are good only while
    // that vector stays unchanged, which it does for the whole call.
    NameSet deleted_groups;
    NameSet deleted_users;
    std::unordered_map<std::string_view, std::size_t> removed_from;  // RemoveMember per group
    std::size_t member_removals = 0;
    for (const auto& action : actions) {
        switch (action.kind) {
        case ActionKind::RemoveMember:
            ++member_removals;
            ++removed_from[action.group];
            break;
        case ActionKind::DeleteServiceUser:
            deleted_users.insert(action.user);
            break;
        case ActionKind::DeleteGroup:
            deleted_groups.insert(action.group);
            break;
        default:
            break;
        }
    }
    const NameSet scope_groups{scope.groups.begin(), scope.groups.end()};
    const NameSet scope_users{scope.service_users.begin(), scope.service_users.end()};

    Assessment out;
    std::size_t memberships_in_scope = 0;
    std::size_t groups_in_scope = 0;
    std::size_t live_deleted_groups = 0;
    std::vector<Guard> loss_guards;
    std::vector<Guard> app_guards;
    for (const auto& group : live.groups) {
        const bool managed = scope_groups.contains(group.name);
        const bool deleted = deleted_groups.contains(group.name);
        groups_in_scope += managed ? 1 : 0;
        live_deleted_groups += deleted ? 1 : 0;
        std::size_t lost = 0;
        for (const auto& member : group.users) {
            // A membership is in scope through either end: a managed group counts all its members,
            // and an unmanaged group still counts the members that are managed service users.
            if (managed || scope_users.contains(member)) ++memberships_in_scope;
            // The group's deletion is tested first, so a membership whose group and user both go
            // is recorded once, as GroupDeleted, and is not counted twice in the removals.
            if (deleted) {
                out.ended.push_back({group.name, member, EndCause::GroupDeleted});
            } else if (deleted_users.contains(member)) {
                out.ended.push_back({group.name, member, EndCause::ServiceUserDeleted});
                ++lost;
            }
        }
        // A deleted group gets no loss guard; its memberships are already in `ended` and weigh on
        // the mass removal instead.
        if (deleted) continue;
        if (const auto removed = removed_from.find(group.name); removed != removed_from.end()) lost += removed->second;
        const std::size_t size = group.users.size();
        // Losing everyone is guarded at any size, and an empty group cannot lose anything. Above
        // ten members, more than half is enough: of 11, losing 6 is guarded (12 > 11) and losing 5
        // is not; of 10, losing 9 is not.
        if (size > 0 && (lost >= size || (size > kLargeGroup && 2 * lost > size))) {
            // A member with a RemoveMember action who is also a deleted service user adds to
            // `lost` twice, hence the cap at the group's size.
            loss_guards.push_back({GuardKind::GroupLosesMembers, std::min(lost, size), size, group.name, {}});
        }
    }
    std::size_t users_in_scope = 0;
    std::size_t live_deleted_users = 0;
    for (const auto& user : live.users) {
        // Regular users count neither towards the live total nor as deletions, even if a name
        // matches.
        if (user.kind != UserKind::Svc) continue;
        users_in_scope += scope_users.contains(user.login) ? 1 : 0;
        live_deleted_users += deleted_users.contains(user.login) ? 1 : 0;
    }
    if (!deleted_groups.empty()) {
        std::unordered_map<std::string_view, std::vector<std::string>> apps_allowing;
        for (const auto& app : live.apps) {
            for (const auto& group : app.allow_groups) {
                if (deleted_groups.contains(group)) apps_allowing[group].push_back(app.name);
            }
        }
        for (auto& [group, apps] : apps_allowing) {
            std::sort(apps.begin(), apps.end());
            // An app that lists the group twice must be named once in the guard.
            apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
            app_guards.push_back({GuardKind::GroupNamedByApp, 0, 0, std::string{group}, std::move(apps)});
        }
    }

    std::sort(out.ended.begin(), out.ended.end(), [](const EndedMembership& a, const EndedMembership& b) {
        return std::tie(a.group, a.user) < std::tie(b.group, b.user);
    });
    // Runs after the sort because unique only drops neighbours. A group that lists one user twice
    // thus ends one membership.
    out.ended.erase(std::unique(out.ended.begin(), out.ended.end()), out.ended.end());

    // Every live object the plan makes disappear counts, memberships that go with their group
    // or user included: deleting five large groups is as drastic as emptying them.
    const std::size_t removals = member_removals + out.ended.size() + live_deleted_groups + live_deleted_users;
    const std::size_t live_total = memberships_in_scope + groups_in_scope + users_in_scope;
    // Both limits must be passed. Multiplying keeps the quarter exact: 11 removals of 44 pass
    // freely (44 > 44 is false), 11 of 43 are guarded, and 10 of 10 are not.
    if (removals > kRemovalsAlwaysAllowed && 4 * removals > live_total) {
        out.guards.push_back({GuardKind::MassRemoval, removals, live_total, {}, {}});
    }
    // app_guards came out of an unordered map, so it needs this sort to have a stable order.
    // Appending apps before losses, after the mass removal, follows the order of GuardKind.
    const auto by_group = [](const Guard& a, const Guard& b) { return a.group < b.group; };
    std::sort(app_guards.begin(), app_guards.end(), by_group);
    std::sort(loss_guards.begin(), loss_guards.end(), by_group);
    for (auto* guards : {&app_guards, &loss_guards}) {
        for (auto& guard : *guards) out.guards.push_back(std::move(guard));
    }
    return out;
}

}  // namespace admin_cli
