// Hygiene findings: one of each kind on a fixture built for it, none on a clean one.
#include "review/hygiene.hpp"

#include "review_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace admin_cli {
namespace {

using namespace review_fixture;
using Concerns = std::tuple<std::string, std::string, std::string, std::string>;

constexpr std::uint64_t kDay = 86'400;
constexpr std::uint64_t kNow = 1'000 * kDay;
const HygieneOptions kNinetyDays{{kNow, 0}, {90 * kDay, 0}};

std::vector<Concerns> concerns(const std::vector<Finding>& findings) {
    std::vector<Concerns> out;
    for (const Finding& f : findings) out.emplace_back(f.kind, f.user, f.group, f.app);
    return out;
}

const Lists kClean{
    {user("alice", UserKind::Reg, kNow - 89 * kDay), user("bot", UserKind::Svc, 0)},
    {{"ops", {"alice", "bot"}}},
    {app("wiki", {"ops"})},
};

TEST(Hygiene, NothingOnACleanGateway) {
    EXPECT_TRUE(hygiene_findings(kClean.view(), kNinetyDays).empty());
}

TEST(Hygiene, OneOfEachKind) {
    Lists lists = kClean;
    lists.users.push_back(user("stale", UserKind::Reg, kNow - 91 * kDay));
    lists.users.push_back(user("off", UserKind::Svc, 0, 0));
    lists.users.push_back(user("lonely", UserKind::Svc));
    lists.users.push_back(user("away", UserKind::Reg, 0));  // never logged in, in no group: not judged
    lists.groups[0].users.insert(lists.groups[0].users.end(), {"stale", "off", "ghost"});
    lists.groups.push_back({"unused", {}});
    lists.apps[0].allow_groups.push_back("missing");
    lists.apps.push_back(app("closed", {}));
    const std::vector<Concerns> expected = {
        {"stale-user", "stale", "", ""},
        {"inactive-in-group", "off", "", ""},
        {"lonely-service-user", "lonely", "", ""},
        {"unused-group", "", "unused", ""},
        {"unknown-allowed-group", "", "missing", "wiki"},
        {"empty-allow-groups", "", "", "closed"},
        {"unknown-member", "ghost", "ops", ""},
    };
    const auto findings = hygiene_findings(lists.view(), kNinetyDays);
    EXPECT_EQ(concerns(findings), expected);
    EXPECT_EQ(findings[0].last_login, (Duration{kNow - 91 * kDay, 0}));
}

TEST(Hygiene, StaleMeansOlderThanTheSpanOrNever) {
    const struct {
        std::uint64_t last_login;
        bool stale;
    } cases[] = {{0, true}, {kNow - 90 * kDay, false}, {kNow - 90 * kDay - 1, true}, {kNow + kDay, false}};
    for (const auto& c : cases) {
        const Lists lists{{user("u", UserKind::Reg, c.last_login)}, {{"g", {"u"}}}, {app("a", {"g"})}};
        EXPECT_EQ(!hygiene_findings(lists.view(), kNinetyDays).empty(), c.stale) << c.last_login;
    }
}

TEST(Hygiene, KindIdentifiersRoundTripAndSelectFindings) {
    for (const FindingKind kind : kFindingKinds) EXPECT_EQ(finding_kind_of(finding_kind_id(kind)), kind);
    EXPECT_EQ(finding_kind_of("stale"), std::nullopt);
    const Lists lists{{user("u", UserKind::Svc)}, {}, {}};
    const auto findings = hygiene_findings(lists.view(), kNinetyDays);
    const FindingKind lonely[] = {FindingKind::LonelyServiceUser};
    const FindingKind stale[] = {FindingKind::StaleUser, FindingKind::UnusedGroup};
    EXPECT_TRUE(has_finding_of(findings, lonely));
    EXPECT_FALSE(has_finding_of(findings, stale));
}

}  // namespace
}  // namespace admin_cli
