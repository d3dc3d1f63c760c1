#include "state/live_state.hpp"

#include "state/sha256_hex.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace admin_cli {
namespace {

// Fields are gathered and hashed in large pieces: one call per field would cost more than the
// hashing itself.
class FieldWriter {
  public:
    // Each field carries its length, so no two different states write the same bytes.
    void add(char tag, std::string_view text) {
        const auto size = static_cast<std::uint64_t>(text.size());
        pending_ += tag;
        for (int i = 7; i >= 0; --i) pending_ += static_cast<char>((size >> (8 * i)) & 0xff);
        pending_ += text;
        if (pending_.size() >= kPiece) flush();
    }
    std::string hex_digest() {
        flush();
        return hash_.hex_digest();
    }

  private:
    static constexpr std::size_t kPiece = 64 * 1024;
    void flush() {
        hash_.update(pending_);
        pending_.clear();
    }
    Sha256 hash_;
    std::string pending_;
};

}  // namespace

std::string live_fingerprint(const LiveState& live) {
    FieldWriter hash;

    std::vector<std::pair<std::string_view, UserKind>> users;
    users.reserve(live.users.size());
    for (const auto& user : live.users) users.emplace_back(user.login, user.kind);
    // The gateway usually lists in order already; checking costs one pass.
    if (!std::is_sorted(users.begin(), users.end())) std::sort(users.begin(), users.end());
    for (const auto& [login, kind] : users) {
        hash.add('u', login);
        hash.add('k', kind == UserKind::Svc ? "svc" : "reg");
    }

    std::vector<const GroupInfo*> groups;
    groups.reserve(live.groups.size());
    for (const auto& group : live.groups) groups.push_back(&group);
    const auto by_name = [](const auto* a, const auto* b) { return a->name < b->name; };
    if (!std::is_sorted(groups.begin(), groups.end(), by_name)) std::sort(groups.begin(), groups.end(), by_name);
    std::vector<std::string_view> members;
    for (const auto* group : groups) {
        hash.add('g', group->name);
        members.assign(group->users.begin(), group->users.end());
        if (!std::is_sorted(members.begin(), members.end())) std::sort(members.begin(), members.end());
        for (const auto member : members) hash.add('m', member);
    }

    // An app that starts allowing a group makes deleting that group guarded.
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> apps;
    apps.reserve(live.apps.size());
    for (const auto& app : live.apps) {
        std::vector<std::string_view> allowed{app.allow_groups.begin(), app.allow_groups.end()};
        std::sort(allowed.begin(), allowed.end());
        apps.emplace_back(app.name, std::move(allowed));
    }
    std::sort(apps.begin(), apps.end());
    for (const auto& [name, allowed] : apps) {
        hash.add('a', name);
        for (const auto group : allowed) hash.add('l', group);
    }
    return hash.hex_digest();
}

}  // namespace admin_cli
