// The export is a state file that plans no change against the state it came from, whatever the
// names hold.
#include "state/export_text.hpp"

#include "core/terminal_text.hpp"
#include "failure_report.hpp"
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
    // Users, groups and members are given out of order on purpose, as the export sorts all three.
    // Regular users have no list of their own in the file and appear as members, and the app
    // leaves no trace.
    const LiveState live{
        {user("bob", UserKind::Reg), user("deploy-bot", UserKind::Svc), user("alice", UserKind::Reg),
         user("ci-runner", UserKind::Svc)},
        {{"ops", {"deploy-bot", "alice"}}, {"empty", {}}, {"a b", {"bob"}}},
        {{"wiki", "Wiki", false, false, "https://w", {}, {"ops"}, false}},
    };
    // The newline in the address is written as a backslash and an `n`; a real one would end the
    // comment and turn the rest into a line of TOML. The time is cut to whole seconds, so the 5
    // does not show.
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
    // The NUL entry passes its length, 8, because a plain literal would stop at `nul`. Both
    // spellings of the accented word are present, precomposed and with a combining accent, and
    // they must stay two names through the round trip.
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
        "\xe2\x80\x8b\xe2\x81\xa6\xe2\x80\xa8",  // zero-width space, an isolate, line separator
        "\xf3\xa0\x80\x81",                      // a tag character, beyond the 16-bit range
        "cafe\xcc\x81",
    };
    LiveState live;
    for (const auto& name : odd) {
        // The `r` prefix gives each name a regular twin without listing a login twice. The twin
        // reaches the file through its group alone, while the service user must be in
        // `service_users` as well.
        live.users.push_back(user("r" + name, UserKind::Reg));
        live.users.push_back(user(name, UserKind::Svc));
        live.groups.push_back({name, {name, "r" + name}});
    }
    // This group has no members and accounts for the one extra in the group count below.
    live.groups.push_back({"nobody", {}});
    const std::string text = export_state_text(live, "https://gw", {});
    // Safe to `cat`: every line is as the terminal-safe form would leave it.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        EXPECT_TRUE(is_terminal_safe(text.substr(start, end - start))) << text.substr(start, end - start);
        // Steps over the newline; after the last line this equals the size and the loop ends.
        start = end + 1;
    }
    const DesiredState desired = read_state_text(text);
    EXPECT_EQ(desired.service_users.size(), std::size(odd));
    EXPECT_EQ(desired.groups.size(), std::size(odd) + 1);
    // Default options do not prune, so a name that got lost or changed in the file would leave its
    // live object kept rather than deleted. That is why the two kept lists are checked besides the
    // actions.
    const Plan plan = compute_plan(live, desired, {});
    EXPECT_EQ(plan.actions, std::vector<Action>{}) << text;
    EXPECT_EQ(plan.kept_groups, std::vector<std::string>{});
    EXPECT_EQ(plan.kept_service_users, std::vector<std::string>{});
}

TEST(ExportText, EscapesWhatATerminalWouldActOn) {
    const LiveState live{{user("a\xe2\x80\xae\xc2\x9b\x7f\xf3\xa0\x80\x81\xc3\xa9", UserKind::Svc)}, {}, {}};
    const std::string text = export_state_text(live, "u", {});
    EXPECT_NE(text.find("\"a\\u202E\\u009B\\u007F\\U000E0001\xc3\xa9\",\n"), std::string::npos) << text;
}

TEST(ExportText, AnExportPlanWouldRefuseIsNotWritten) {
    // The header and the list's lines take about 60 bytes, so one name of the cap less 100 fits.
    LiveState live{{user(std::string(kMaxStateFileSize - 100, 'a'), UserKind::Svc)}, {}, {}};
    EXPECT_LE(export_state_text(live, "u", {}).size(), kMaxStateFileSize);
    live.users.push_back(user("b", UserKind::Svc));
    // The first text was the cap less 100 plus 75 bytes of header, list lines and quoting, so 25
    // under the cap. The line for `b` adds 7 and this adds 100: -25 + 7 + 100 = 82 bytes over, the
    // figure in the report.
    live.users.front().login.append(100, 'a');
    EXPECT_EQ(failure_of([&] { export_state_text(live, "u", {}); }),
              "Failed(\"the export would be " + std::to_string(kMaxStateFileSize + 82) +
                  " bytes, more than the 64 MiB a state file may hold, so plan would refuse it; nothing was "
                  "written\")");
}

}  // namespace
}  // namespace admin_cli
