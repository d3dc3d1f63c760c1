/*
 * Checks the gateway's lists for repeated names before a plan is made, and finds group members
 * that have no entry in the user list. check_live_lists gathers the repeated logins and groups
 * first and throws one LiveListsRefused that names them together. StrayMembers is built once from
 * the same lists and then answers lookups from strings of its own, so it does not need the
 * LiveState afterwards.
 */
#include "state/live_checks.hpp"

#include "state/unicode_names.hpp"

#include <unordered_map>
#include <utility>

namespace admin_cli {
namespace {

std::string kind_text(UserKind kind) {
    return kind == UserKind::Svc ? "a service user" : "a regular user";
}

// The length in front keeps the border between the two names: group `ab` with member `c` gives
// `2:abc`, while `a` with `bc` gives `1:abc`. Without it both pairs would share one key.
std::string pair_key(std::string_view group, std::string_view member) {
    std::string key = std::to_string(group.size());
    key += ':';
    key += group;
    key += member;
    return key;
}

// For each name listed more than once, its first two entries (from 0), in the order of the second.
template <typename Entry, typename NameOf>
std::vector<std::pair<std::size_t, std::size_t>> repeated_entries(const std::vector<Entry>& list, NameOf name_of) {
    std::unordered_map<std::string_view, std::size_t> first;
    std::unordered_set<std::string_view> reported;
    first.reserve(list.size());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto [seen, fresh] = first.emplace(name_of(list[i]), i);
        // For the names a, b, a, b, a the result is (0, 2) and (1, 3): the last a is already in
        // `reported`, so a name yields one pair however often it is listed.
        if (!fresh && reported.insert(name_of(list[i])).second) out.emplace_back(seen->second, i);
    }
    return out;
}

}  // namespace

// The base class is initialized first, so the text is built from `twice` before it is moved into
// `twice_`. The lambda must read the parameter, as the member does not exist yet.
LiveListsRefused::LiveListsRefused(std::vector<ListedTwice> twice)
    : CoreError(ErrorKind::InvalidData,
                [&] {
                    std::string text = "the gateway lists a name twice, so no plan can tell which entry it acts on:";
                    const char* separator = " ";
                    for (const auto& entry : twice) {
                        text += separator;
                        separator = "; ";
                        const std::string name = '`' + distinguishable(entry.name) + '`';
                        if (entry.is_group) {
                            text += "group " + name + " (entries " + std::to_string(entry.first_entry) + " and " +
                                    std::to_string(entry.second_entry) + " of the group list)";
                        } else {
                            text += "user " + name + " (entry " + std::to_string(entry.first_entry) + ", " +
                                    kind_text(entry.first_kind) + ", and entry " + std::to_string(entry.second_entry) +
                                    ", " + kind_text(entry.second_kind) + ", of the user list)";
                        }
                    }
                    return text + "; repair the accounts on the gateway, then plan again";
                }()),
      twice_(std::move(twice)) {}

void check_live_lists(const LiveState& live) {
    std::vector<ListedTwice> twice;
    for (const auto& [first, second] :
         repeated_entries(live.users, [](const UserInfo& user) -> std::string_view { return user.login; })) {
        const auto& user = live.users[second];
        twice.push_back({false, user.login, first + 1, second + 1, live.users[first].kind, user.kind});
    }
    for (const auto& [first, second] :
         repeated_entries(live.groups, [](const GroupInfo& group) -> std::string_view { return group.name; })) {
        // Groups have no kind; Reg only fills the two fields, and the text for a group does not
        // read them.
        twice.push_back({true, live.groups[second].name, first + 1, second + 1, UserKind::Reg, UserKind::Reg});
    }
    if (!twice.empty()) throw LiveListsRefused{std::move(twice)};
}

StrayMembers::StrayMembers(const LiveState& live) {
    std::unordered_set<std::string_view> logins;
    logins.reserve(live.users.size());
    for (const auto& user : live.users) logins.insert(user.login);
    for (const auto& group : live.groups) {
        for (const auto& member : group.users) {
            if (!logins.contains(member)) pairs_.insert(pair_key(group.name, member));
        }
    }
}

bool StrayMembers::contains(std::string_view group, std::string_view member) const {
    return !pairs_.empty() && pairs_.contains(pair_key(group, member));
}

}  // namespace admin_cli
