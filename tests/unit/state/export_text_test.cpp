// The export is a state file that plans no change against the state it came from, whatever the
// names hold.
#include "state/export_text.hpp"
#include "state/plan.hpp"
#include "state/state_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

UserInfo user(std::string login, UserKind kind) {
    return {std::move(login), 1, kind, {}, {}, {}};
}

TEST(ExportText, WholeText) {
    const LiveState live{
        {user("bob", UserKind::Reg), user("deploy-bot", UserKind::Svc), user("alice", UserKind::Reg),
         user("ci-runner", UserKind::Svc)},
        {{"ops", {"deploy-bot", "alice"}}, {"empty", {}}, {"a b", {"bob"}}},
        {{"wiki", "Wiki", false, false, "https://w", {}, {"ops"}, false}},
    };
    EXPECT_EQ(export_state_text(live, "https://gw.example:8443/base\n# x", {1'766'000'000, 5}),
              "# admin-cli export of https://gw.example:8443/base\\n# x at 2025-12-17T19:33:20Z\n"
              "\n"
              "service_users = [\n"
              "  \"ci-runner\",\n"
              "  \"deploy-bot\",\n"
              "]\n"
              "\n"
              "[groups.\"a b\"]\n"
              "members = [\n"
              "  \"bob\",\n"
              "]\n"
              "\n"
              "[groups.empty]\n"
              "members = []\n"
              "\n"
              "[groups.ops]\n"
              "members = [\n"
              "  \"alice\",\n"
              "  \"deploy-bot\",\n"
              "]\n");
}

TEST(ExportText, ReadsBackAndPlansNoChange) {
    const std::string odd[] = {
        "",
        " ",
        "a b",
        "dotted.name",
        "quo\"te",
        "back\\slash",
        "new\nline",
        "tab\t",
        "\x01\x1f\x7f",
        "caf\xc3\xa9",
        "\xe2\x80\xae",
        "\xef\xbb\xbf",
        "[x]",
        "#hash",
        "'single'",
        "=",
        "\xf0\x9f\x98\x80",
        "a\"\"\"b",
        "-",
        "\xc2\x85",
        std::string("nul\0byte", 8),
    };
    LiveState live;
    for (const auto& name : odd) {
        live.users.push_back(user("r" + name, UserKind::Reg));
        live.users.push_back(user(name, UserKind::Svc));
        live.groups.push_back({name, {name, "r" + name}});
    }
    live.groups.push_back({"nobody", {}});
    const std::string text = export_state_text(live, "https://gw", {});
    const DesiredState desired = read_state_text(text);
    EXPECT_EQ(desired.service_users.size(), std::size(odd));
    EXPECT_EQ(desired.groups.size(), std::size(odd) + 1);
    const Plan plan = compute_plan(live, desired, {});
    EXPECT_EQ(plan.actions, std::vector<Action>{}) << text;
    EXPECT_EQ(plan.kept_groups, std::vector<std::string>{});
    EXPECT_EQ(plan.kept_service_users, std::vector<std::string>{});
}

}  // namespace
}  // namespace admin_cli
