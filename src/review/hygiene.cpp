/*
 * Cross-checks users, groups and applications and reports what does not fit together. The walk
 * over group members marks who is in a group, and the walk over users then reads those marks;
 * likewise the allow lists must all be read before unused groups can be told. Findings are
 * collected in one bucket per kind, then sorted, freed of repeats and joined into a single list.
 */
#include "review/hygiene.hpp"

#include "core/finding_kinds.hpp"
#include "review/name_index.hpp"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_set>

namespace admin_cli {
namespace {

// Identifiers are looked up by the enum's value, so a kind added to one table alone must not
// compile.
static_assert(std::size(kFindingKindIds) == std::size(kFindingKinds));

bool stale(const UserInfo& user, const HygieneOptions& options) {
    if (user.last_login == Duration{}) return true;
    // Adding to the login avoids a subtraction that could go below zero. The comparison is strict:
    // with now at day 100 and a span of 90 days, a login at day 10 is not stale, an earlier one
    // is.
    return wide_nanoseconds(user.last_login) + wide_nanoseconds(options.inactive) < wide_nanoseconds(options.now);
}

// Findings gathered per kind, so that the list comes out in kind order without comparing kinds.
class Findings {
  public:
    void add(FindingKind kind, std::string user, std::string group = {}, std::string app = {},
             std::optional<Duration> last_login = std::nullopt) {
        by_kind_[static_cast<std::size_t>(kind)].push_back(
            {std::string{finding_kind_id(kind)}, std::move(user), std::move(group), std::move(app), last_login});
    }

    // Callable on an rvalue only, because it moves the findings out and leaves the buckets spent.
    std::vector<Finding> sorted() && {
        std::size_t total = 0;
        for (const std::vector<Finding>& kind : by_kind_) total += kind.size();
        std::vector<Finding> all;
        all.reserve(total);
        std::vector<std::size_t> order;
        for (std::vector<Finding>& kind : by_kind_) {
            // Positions are sorted rather than the findings, which are costly to move.
            order.resize(kind.size());
            // Refilled for each kind, since the previous sort left the positions shuffled.
            std::iota(order.begin(), order.end(), std::size_t{0});
            const auto key = [&](std::size_t i) { return std::tie(kind[i].user, kind[i].group, kind[i].app); };
            // The gateway's lists usually come sorted, and so do the findings made from them.
            if (!std::ranges::is_sorted(order, {}, key)) std::ranges::sort(order, {}, key);
            // Marks where this kind starts, so the check for repeats looks back within the kind
            // and not at an empty list.
            const std::size_t first = all.size();
            for (const std::size_t i : order) {
                // A name listed twice makes one finding, not two.
                if (all.size() > first && all.back() == kind[i]) continue;
                // Moving has to wait until sorting is done, as the sort key refers to the strings
                // in `kind`.
                all.push_back(std::move(kind[i]));
            }
        }
        return all;
    }

  private:
    std::vector<Finding> by_kind_[std::size(kFindingKinds)];
};

}  // namespace

std::string_view finding_kind_id(FindingKind kind) {
    return kFindingKindIds[static_cast<std::size_t>(kind)];
}

// An unknown identifier gives nullopt, leaving it to the caller to reject it.
std::optional<FindingKind> finding_kind_of(std::string_view id) {
    for (const FindingKind kind : kFindingKinds)
        if (finding_kind_id(kind) == id) return kind;
    return std::nullopt;
}

std::vector<Finding> hygiene_findings(const ReviewLists& lists, const HygieneOptions& options) {
    const NameIndex users{lists.users, &UserInfo::login};
    const NameIndex groups{lists.groups, &GroupInfo::name};
    Findings findings;

    // Indexed like `lists.users`; a member name that resolves to no user sets no mark and becomes
    // a finding instead.
    std::vector<bool> in_group(lists.users.size(), false);
    for (const GroupInfo& group : lists.groups) {
        for (const std::string& member : group.users) {
            if (const auto user = users.find(member))
                in_group[*user] = true;
            else
                findings.add(FindingKind::UnknownMember, member, group.name);
        }
    }
    for (std::size_t i = 0; i < lists.users.size(); ++i) {
        const UserInfo& user = lists.users[i];
        if (user.kind == UserKind::Svc && !in_group[i]) findings.add(FindingKind::LonelyServiceUser, user.login);
        // The findings below concern accounts still in a group. One account can get both: a
        // regular user with `active` 0 who never logged in is stale and inactive.
        if (!in_group[i]) continue;
        if (user.kind == UserKind::Reg && stale(user, options))
            findings.add(FindingKind::StaleUser, user.login, {}, {}, user.last_login);
        if (user.active == 0) findings.add(FindingKind::InactiveInGroup, user.login, {}, {}, user.last_login);
    }

    // Holds existing groups that some application allows, as views into the allow lists.
    std::unordered_set<std::string_view> allowed;
    for (const AdminAppView& app : lists.apps) {
        if (app.allow_groups.empty()) findings.add(FindingKind::EmptyAllowGroups, {}, {}, app.name);
        for (const std::string& name : app.allow_groups) {
            if (groups.contains(name))
                allowed.insert(name);
            else
                findings.add(FindingKind::UnknownAllowedGroup, {}, name, app.name);
        }
    }
    for (const GroupInfo& group : lists.groups)
        if (!allowed.contains(group.name)) findings.add(FindingKind::UnusedGroup, {}, group.name);

    return std::move(findings).sorted();
}

// With no kinds given the answer is false, so an empty selection matches nothing.
bool is_finding_of(const Finding& finding, std::span<const FindingKind> kinds) {
    return std::ranges::any_of(kinds, [&](FindingKind kind) { return finding.kind == finding_kind_id(kind); });
}

bool has_finding_of(std::span<const Finding> findings, std::span<const FindingKind> kinds) {
    return std::ranges::any_of(findings, [&](const Finding& f) { return is_finding_of(f, kinds); });
}

}  // namespace admin_cli
