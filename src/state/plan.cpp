/*
 * Compares the live state with a state file and turns the difference into a sorted list of
 * actions. compute_plan first refuses input it cannot plan, then decides which service users go,
 * because the group changes depend on that, then walks the groups, and last narrows the actions to
 * the targets, marks likely renames and attaches guards. Much of this works on string_views into
 * the live state, the desired state and the action list, so their strings must stay in place while
 * the views are used. Refusals are thrown, while guards are returned inside the plan for the
 * caller to act on.
 */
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

// Edit distances one plan may compute for suggestions (about 0.2 s): every missing name gets its
// search on a gateway of a few thousand users; on one of 100,000 only the first few do, and the
// rest (a file meant for another gateway, most likely) are listed without.
constexpr std::size_t kNearComparisonBudget = 500'000;

std::string quoted(std::string_view name) {
    return '`' + distinguishable(name) + '`';
}

// Lookup tables over the live lists. They hold views and pointers into the LiveState, which must
// outlive the index and not change meanwhile. emplace keeps the first entry of a repeated name and
// drops later ones silently, which is why compute_plan runs check_live_lists before building this.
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
    // Live logins and declared service users are both offered, since a member may be either. The
    // names are kept as views, so `live` and `declared` must outlive the suggester. Sorting the
    // buckets makes the suggestion independent of the order of the lists.
    Suggester(const LiveState& live, const std::vector<std::string>& declared) {
        for (const auto& user : live.users) add(user.login);
        for (const auto& name : declared) add(name);
        for (auto& [folded, names] : by_folded_) std::sort(names.begin(), names.end());
        for (auto& [length, names] : by_length_) std::sort(names.begin(), names.end());
    }

    std::optional<std::string> operator()(std::string_view missing) {
        // A name with the same lookalike key wins at once and costs nothing from the budget; of
        // several, the byte-smallest is given.
        if (const auto same = by_folded_.find(lookalike_key(missing)); same != by_folded_.end()) {
            return std::string{same->second.front()};
        }
        // Two edits change the length by two at most; the shorter and then the byte-smaller of
        // equally near names is taken.
        std::vector<std::string_view> candidates;
        // A missing name of 5 bytes looks at lengths 3 to 7. One of 1 byte looks at 0 to 3: the
        // size is unsigned, so subtracting 2 from it would wrap to a huge number and the loop
        // would not run.
        for (std::size_t length = missing.size() > 2 ? missing.size() - 2 : 0; length <= missing.size() + 2; ++length) {
            if (const auto bucket = by_length_.find(length); bucket != by_length_.end()) {
                candidates.insert(candidates.end(), bucket->second.begin(), bucket->second.end());
            }
        }
        // A search that does not fit the remaining budget is dropped whole and costs nothing, so a
        // later name with fewer candidates may still get its suggestion.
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

// Returns the missing members when the plan may go on without them.
std::vector<MissingMember> refuse_unplannable(const LiveState& live, const LiveIndex& index,
                                              const DesiredState& desired, const NameSet& declared, bool skip_missing) {
    std::vector<std::string> regular_users;
    for (const auto& name : desired.service_users) {
        // Only an existing regular user is a conflict. A name the gateway does not know is created
        // later, and a live service user needs no action.
        if (const auto user = index.users.find(name); user != index.users.end() && user->second == UserKind::Reg) {
            regular_users.push_back(name);
        }
    }
    std::vector<MissingMember> missing;
    NameSet missing_names;
    std::optional<StrayMembers> stray;          // only looked for when a member is not a user
    for (const auto& group : desired.groups) {  // byte order, so each name names its first group
        for (const auto& member : group.members) {
            // A member is fine when it is a live user of either kind, or will be created because
            // service_users declares it. The stray check comes after this, so the pair set is not
            // built for a file whose members are all known.
            if (index.users.contains(member) || declared.contains(member)) continue;
            if (!stray) stray.emplace(live);
            if (stray->contains(group.name, member)) continue;
            // A name missing from several groups is reported once, with the first group that lists
            // it.
            if (missing_names.insert(member).second) missing.push_back({member, group.name, std::nullopt});
        }
    }
    if (missing.empty() && regular_users.empty()) return {};
    std::sort(regular_users.begin(), regular_users.end());
    std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (!missing.empty()) {
        Suggester suggest{live, desired.service_users};
        for (auto& member : missing) member.suggestion = suggest(member.name);
    }
    // Skipping covers missing members only. A regular user listed in service_users refuses the
    // plan in either case, and the error then carries the missing members too, so that one run
    // shows both problems.
    if (skip_missing && regular_users.empty()) return missing;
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
    // Order and repeats must not matter: `b`, `aa`, `b` becomes `2:aa1:b`. The length before each
    // name keeps lists such as `ab`, `c` and `a`, `bc` from giving the same key.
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

// What mark_renames needs to know of an object that goes. It holds views only, so the strings
// behind them must stay in place until the marks are made.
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
        // Objects without members stay out of this map; otherwise any two empty groups would look
        // like a rename of each other.
        if (!object.members.empty()) by_members[member_list_key(object.members)].push_back(object.name);
    }
    // Kept objects are matched by name only. One that stays and happens to have the same members
    // as a new one is no sign of a rename.
    for (const auto name : kept) by_folded[lookalike_key(name)].push_back(name);
    for (auto* map : {&by_folded, &by_members}) {
        for (auto& [key, names] : *map) {
            std::sort(names.begin(), names.end());
            std::reverse(names.begin(), names.end());  // the byte-smallest is taken first, from the back
        }
    }
    NameSet paired;
    // An object may sit in both maps, so a name already paired through one is popped here when the
    // other reaches it. If `a` and `b` go and `c` and `d` come, all with the same members, `c`
    // takes `a`; for `d`, `a` is popped and `b` is taken.
    auto take = [&](std::vector<std::string_view>& names) -> std::optional<std::string_view> {
        while (!names.empty() && paired.contains(names.back())) names.pop_back();
        if (names.empty()) return std::nullopt;
        paired.insert(names.back());
        return names.back();
    };
    for (const auto& [name, members] : created) {
        if (auto same = by_folded.find(lookalike_key(name)); same != by_folded.end()) {
            if (const auto from = take(same->second)) {
                // The names share a lookalike key. If lowering ASCII letters already makes them
                // equal, as with `Ops` and `ops`, only the case differs; anything else counts as
                // Normalization.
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

// The text is built in the base class initializer, which runs before the two lists are moved into
// the members, so the lambda must read the parameters. Either list may be empty, and its part of
// the text is then left out.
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

// `lead` is taken by value and extended in place. Each guard is followed by the key that --allow
// takes for it, so the reader can copy it from the message. The guards are moved into the member
// only after the text is done.
PlanGuarded::PlanGuarded(std::string lead, std::vector<Guard> guards)
    : CoreError(ErrorKind::Failed,
                [&] {
                    const char* separator = " ";
                    for (const Guard& guard : guards) {
                        lead += separator + guard_text(guard) + " (--allow " + guard_key(guard) + ')';
                        separator = "; ";
                    }
                    return lead;
                }()),
      guards_(std::move(guards)) {}

// Counts actions by kind. memberships_ended comes from plan.ended and not from the actions,
// because a member who goes with a deleted service user gets no RemoveMember action; it may
// therefore differ from members_removed.
PlanSummary summarize(const Plan& plan) {
    PlanSummary summary;
    summary.memberships_ended = plan.ended.size();
    for (const auto& action : plan.actions) {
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
        case ActionKind::LockUser:
        case ActionKind::InvalidateUser:
        case ActionKind::DeleteUser:
            break;  // offboarding's, never in a plan
        }
    }
    return summary;
}

// Sorts the guards that were met into two lists: those that `force` or an --allow entry covers go
// to plan.acknowledged, the others to plan.guards. None is dropped, so the plan still shows what
// was waved through.
void acknowledge_guards(Plan& plan, std::vector<Guard> met, const PlanOptions& options) {
    for (auto& guard : met) {
        auto& into = options.force || guard_allowed(options.allowed, guard) ? plan.acknowledged : plan.guards;
        into.push_back(std::move(guard));
    }
}

namespace {

// The members a group lists, less those left out as missing.
DesiredState without_missing(const DesiredState& desired, const std::vector<MissingMember>& missing) {
    // Works on a copy, so the caller's state stays as written. A missing name is removed from
    // every group that lists it, though MissingMember names only the first. Groups left without
    // members stay declared.
    NameSet names;
    for (const auto& member : missing) names.insert(member.name);
    DesiredState trimmed = desired;
    for (auto& group : trimmed.groups)
        std::erase_if(group.members, [&](const std::string& m) { return names.contains(m); });
    return trimmed;
}

// Only the actions on the targeted groups and service users, with the creations they need: a
// member added to a targeted group brings its service user's creation, and a targeted service
// user's memberships bring their group's creation.
std::vector<Action> targeted(std::vector<Action> actions, const std::vector<std::string>& targets) {
    NameSet needed_groups;
    NameSet needed_users;
    std::vector<bool> keep(actions.size(), false);
    // This pass finds the direct hits. With target `ops`, adding `bot` to `ops` is kept and `bot`
    // is noted as needed; with target `bot`, the same action is kept and `ops` is noted. Other
    // members of `ops` are not brought in by the second target.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action& action = actions[i];
        const bool group_hit = action_takes_group(action.kind) && any_glob_matches(targets, action.group);
        const bool user_hit = action_takes_user(action.kind) && any_glob_matches(targets, action.user);
        if (!group_hit && !user_hit) continue;
        keep[i] = true;
        if (action.kind == ActionKind::AddMember) {
            needed_groups.insert(action.group);
            needed_users.insert(action.user);
        }
    }
    // A second pass, because a creation may stand before the addition that needs it. Creations of
    // names that no kept addition uses stay out unless a target matches them directly.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const Action& action = actions[i];
        if (action.kind == ActionKind::CreateGroup && needed_groups.contains(action.group)) keep[i] = true;
        if (action.kind == ActionKind::CreateServiceUser && needed_users.contains(action.user)) keep[i] = true;
    }
    std::vector<Action> out;
    // The actions are moved only now: the two name sets hold views into their strings, and a move
    // may invalidate those. Walking by index keeps the sorted order.
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (keep[i]) out.push_back(std::move(actions[i]));
    }
    return out;
}

// The gateway takes no empty name; planning one would fail part-way through an apply.
void refuse_empty_names(const std::vector<Action>& actions) {
    for (const auto& action : actions) {
        if (action.kind == ActionKind::CreateGroup && action.group.empty())
            throw CoreError::failed(
                "the state file cannot be planned: it declares a group with an empty name, which "
                "the gateway does not take; name it or remove it");
        if (action.kind == ActionKind::CreateServiceUser && action.user.empty())
            throw CoreError::failed(
                "the state file cannot be planned: it declares a service user with an empty "
                "name, which the gateway does not take; name it or remove it");
    }
}

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace

// Runs in a fixed order: checks, service users, groups, then sorting and targeting, then rename
// marks and guards. `given` and `live` must outlive the call's local views, but the returned Plan
// holds its own strings for the names it lists.
Plan compute_plan(const LiveState& live, const DesiredState& given, const PlanOptions& options) {
    check_live_lists(live);
    const LiveIndex index{live};
    NameSet declared{given.service_users.begin(), given.service_users.end()};
    auto skipped = refuse_unplannable(live, index, given, declared, options.skip_missing || given.skip_missing);
    // `trimmed` is a named local because `desired` may refer to it and views into its strings are
    // used to the end of the function. When nothing was skipped, the given state is used without a
    // copy.
    const DesiredState trimmed = skipped.empty() ? DesiredState{} : without_missing(given, skipped);
    const DesiredState& desired = skipped.empty() ? given : trimmed;

    // Both the option and a [prune] table are needed before anything unlisted is deleted.
    // Otherwise the empty scope is used, which has no pattern to match, and unlisted objects are
    // kept.
    const bool pruning = options.prune && desired.prune.has_value();
    static const PruneScope kNoScope;
    const PruneScope& scope = pruning ? *desired.prune : kNoScope;
    NameSet desired_groups;
    NameSet referenced;  // members the file names: never deleted as unlisted service users
    for (const auto& group : desired.groups) {
        desired_groups.insert(group.name);
        // Collected only when a pattern for service users exists, as the set is read only after
        // such a pattern has matched.
        if (!scope.service_users.empty()) referenced.insert(group.members.begin(), group.members.end());
    }

    Plan plan;
    plan.fingerprint = live_fingerprint(live);
    plan.skipped = std::move(skipped);
    auto& actions = plan.actions;
    std::vector<std::string> scope_groups;
    std::vector<std::string> scope_users{desired.service_users};

    // Service users first, as group memberships depend on which of them go.
    NameSet deleted_users;
    std::vector<std::string_view> kept_users;
    // An undeclared service user is deleted only if a prune pattern matches it and no group in the
    // file names it as a member. One that matches but is still named is kept, yet it counts as
    // within the plan's scope. Regular users are passed over here.
    for (const auto& user : live.users) {
        if (user.kind != UserKind::Svc) continue;
        if (declared.contains(user.login)) continue;
        if (any_glob_matches(scope.service_users, user.login)) {
            scope_users.push_back(user.login);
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

    std::vector<Removed> removed_groups;
    NameSet deleted_groups;
    std::vector<std::string_view> kept_groups;
    std::unordered_map<std::string_view, std::vector<std::string_view>> groups_of_deleted_user;
    for (const auto& group : live.groups) {
        if (desired_groups.contains(group.name)) continue;
        if (!any_glob_matches(scope.groups, group.name)) {
            kept_groups.push_back(group.name);
            // Remembers where a deleted user was a member, for pairing it with a created one by
            // equal groups. Groups that are themselves deleted are not recorded, since no created
            // user can be listed in them.
            for (const auto& member : group.users) {
                if (deleted_users.contains(member)) groups_of_deleted_user[member].push_back(group.name);
            }
            continue;
        }
        scope_groups.push_back(group.name);
        if (!deleted_groups.insert(group.name).second) continue;
        actions.push_back({ActionKind::DeleteGroup, group.name, {}});
        removed_groups.push_back({group.name, {group.users.begin(), group.users.end()}});
    }

    std::unordered_map<std::string_view, std::vector<std::string_view>> groups_of_created_user;
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> created_groups;
    for (const auto& group : desired.groups) {
        scope_groups.push_back(group.name);
        const auto existing = index.groups.find(group.name);
        const GroupInfo* live_group = existing == index.groups.end() ? nullptr : existing->second;
        if (live_group == nullptr) {
            actions.push_back({ActionKind::CreateGroup, group.name, {}});
            created_groups.emplace_back(group.name,
                                        std::vector<std::string_view>{group.members.begin(), group.members.end()});
        }
        for (const auto& member : group.members) {
            // The counterpart for new service users: the groups the file puts them in, to be
            // compared with the groups of those that go.
            if (declared.contains(member) && !index.users.contains(member)) {
                groups_of_created_user[member].push_back(group.name);
            }
        }
        // Both lists sorted and merged: no set per group.
        const auto wanted = sorted_names(group.members);
        const auto present = live_group == nullptr ? std::vector<std::string_view>{} : sorted_names(live_group->users);
        std::size_t w = 0;
        std::size_t p = 0;
        // One walk over both lists. With wanted `a`, `c` and present `b`, `c`: `a` sorts before
        // `b` and is added, `b` is not wanted and is removed if the group is exclusive, and `c` is
        // in both, so both indexes move on. For a group still to be created `present` is empty,
        // and each wanted member is added.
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
            // No RemoveMember for a user who is being deleted. The membership is recorded for the
            // rename marks only.
            if (deleted_users.contains(member)) {
                groups_of_deleted_user[member].push_back(group.name);  // it goes with its user
            } else if (group.exclusive) {
                actions.push_back({ActionKind::RemoveMember, group.name, std::string{member}});
            }
        }
    }

    // The order is by kind first, following the values of ActionKind, then by group and user, so
    // the same input gives the same plan whatever order the gateway lists in. Equal actions end up
    // side by side, which the next step needs to drop repeats.
    std::sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) {
        return std::tie(a.kind, a.group, a.user) < std::tie(b.kind, b.group, b.user);
    });
    actions.erase(std::unique(actions.begin(), actions.end()), actions.end());
    if (!options.targets.empty()) actions = targeted(std::move(actions), options.targets);
    // Runs after targeting, so an empty name stops the plan only if its creation is still part of
    // it.
    refuse_empty_names(actions);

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
    // From here on there are views into the strings of `actions`, so the list must not be sorted,
    // erased from or moved until the marks are made. A user without recorded groups gets an empty
    // list from the map, which rules out a match by members.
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
    if (!options.targets.empty()) {
        // A mark names a created object; one left out by --target has nothing to mark.
        NameSet created;
        for (const auto& action : actions) {
            if (action.kind == ActionKind::CreateGroup || action.kind == ActionKind::CreateServiceUser)
                created.insert(action.kind == ActionKind::CreateGroup ? action.group : action.user);
        }
        std::erase_if(plan.renames, [&](const RenameMark& mark) { return !created.contains(mark.to); });
    }
    std::sort(plan.renames.begin(), plan.renames.end(), [](const RenameMark& a, const RenameMark& b) {
        // false sorts before true, so negating is_group puts the marks for groups ahead of those
        // for service users.
        return std::tuple{!a.is_group, a.from, a.to} < std::tuple{!b.is_group, b.from, b.to};
    });

    // Must be set before the actions are assessed, as assess_actions takes it. It holds the
    // declared names and the live ones that a prune pattern matched, and targets do not narrow it.
    plan.scope = {sorted_unique(std::move(scope_groups)), sorted_unique(std::move(scope_users))};
    Assessment assessment = assess_actions(live, actions, plan.scope);
    plan.ended = std::move(assessment.ended);
    if (options.prune && desired.groups.empty() && desired.service_users.empty()) {
        assessment.guards.push_back({GuardKind::PruneDeclaresNothing, 0, 0, {}, {}});
    }
    // Without the table nothing is deleted as unlisted, but the request to prune still raises a
    // guard instead of passing unnoticed.
    if (options.prune && !desired.prune) assessment.guards.push_back({GuardKind::PruneWithoutScope, 0, 0, {}, {}});
    acknowledge_guards(plan, std::move(assessment.guards), options);
    return plan;
}

}  // namespace admin_cli
