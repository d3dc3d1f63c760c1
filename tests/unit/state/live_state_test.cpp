// The fingerprint stands for the group/member and login/kind pairs and the groups each app
// allows, and for nothing else.
#include "state/live_state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

UserInfo user(std::string login, UserKind kind, std::uint64_t last_login = 0) {
    return {std::move(login), 1, kind, {5, 0}, {last_login, 0}, {}};
}

// Holds no app, so the tests can add one and see what it does to the fingerprint. `web` is empty
// on purpose: a group without members still has to count.
const LiveState kBase{
    {user("alice", UserKind::Reg), user("ci", UserKind::Svc)},
    {{"ops", {"alice", "ci"}}, {"web", {}}},
    {},
};

TEST(LiveFingerprint, IgnoresOrderLoginsAndWhatAnAppIsBesidesItsGroups) {
    LiveState same = kBase;
    std::swap(same.users[0], same.users[1]);
    std::swap(same.groups[0], same.groups[1]);
    // The groups were swapped just above, so index 1 is now `ops`, the one with two members to
    // swap.
    std::swap(same.groups[1].users[0], same.groups[1].users[1]);
    same.users[0] = user("ci", UserKind::Svc, 1'800'000'000);  // a log-in since
    same.users[0].active = 0;
    same.users[0].groups = {"ops"};
    LiveState with_app = kBase;
    with_app.apps.push_back({"wiki", "Wiki", false, false, "https://w", {}, {"ops", "web"}, false});
    // Name and allowed groups match the app in `with_app`, the groups in reverse order; title,
    // flags, address and the rest differ and must not matter.
    same.apps.push_back({"wiki", "Another title", true, true, "https://x", {"h"}, {"web", "ops"}, true});
    EXPECT_EQ(live_fingerprint(same), live_fingerprint(with_app));
    EXPECT_EQ(live_fingerprint(kBase).size(), 64u);
}

TEST(LiveFingerprint, ChangesWithEveryPair) {
    // Each change works on its own copy of `kBase`, so no change builds on an earlier one.
    const auto changed = [](auto change) {
        LiveState state = kBase;
        change(state);
        return live_fingerprint(state);
    };
    const std::string changes[] = {
        changed([](LiveState& s) { s.users[1].kind = UserKind::Reg; }),
        changed([](LiveState& s) { s.users.push_back(user("bob", UserKind::Reg)); }),
        changed([](LiveState& s) { s.groups[0].users.pop_back(); }),
        changed([](LiveState& s) { s.groups[1].users.push_back("alice"); }),
        changed([](LiveState& s) { s.groups.pop_back(); }),
        changed([](LiveState& s) { s.groups[1].name = "Web"; }),
        // An app that starts allowing a group guards that group's deletion.
        changed([](LiveState& s) {
            s.apps.push_back({"wiki", "", false, false, "", {}, {"ops"}, false});
        }),
        // Names that would run together without their lengths.
        changed([](LiveState& s) {
            // `ops` + `alice` and `opsa` + `lice` both join to `opsalice`.
            s.groups[0] = {"opsa", {"lice", "ci"}};
        }),
        changed([](LiveState& s) {
            // `alice` + `ci` and `alicec` + `i` both join to `aliceci`; here the boundary moves
            // between two members instead of between group and member.
            s.groups[0].users = {"alicec", "i"};
        }),
    };
    const std::string base = live_fingerprint(kBase);
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        EXPECT_NE(changes[i], base) << i;
        // Differing from the base is not enough: the nine changes are also compared with one
        // another, 36 pairs, so two different states cannot share a fingerprint here.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(changes[i], changes[j]) << i << ' ' << j;
    }
}

}  // namespace
}  // namespace admin_cli
