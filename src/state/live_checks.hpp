#pragma once
// What the gateway's lists must be before a plan is made from them, and the members they show
// that are not users.

#include "core/error.hpp"
#include "state/live_state.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace admin_cli {

// A name the gateway lists twice: a login in the user list (maybe once of each kind), or a
// group in the group list. Entries count from 1, in the order of the list.
struct ListedTwice {
    bool is_group = false;
    std::string name;
    std::size_t first_entry = 0;
    std::size_t second_entry = 0;
    UserKind first_kind = UserKind::Reg;  // users only
    UserKind second_kind = UserKind::Reg;
    friend bool operator==(const ListedTwice&, const ListedTwice&) = default;
};

// Lists that no plan can be trusted on: which entry is the account a change would act on is
// anyone's guess. Its kind is InvalidData; its text names both entries of each name.
class LiveListsRefused : public CoreError {
  public:
    explicit LiveListsRefused(std::vector<ListedTwice> twice);
    const std::vector<ListedTwice>& listed_twice() const noexcept { return twice_; }

  private:
    std::vector<ListedTwice> twice_;
};

// Throws LiveListsRefused when a login or a group name is listed twice (each name reported
// once, users first, in list order).
void check_live_lists(const LiveState& live);

// The members that groups list on the gateway but that are not users it lists, as group and
// member: they are present in their group, so a file that keeps them there is not refused.
class StrayMembers {
  public:
    explicit StrayMembers(const LiveState& live);
    bool contains(std::string_view group, std::string_view member) const;

  private:
    std::unordered_set<std::string> pairs_;  // group length, ':', group, member
};

}  // namespace admin_cli
