// The state file as written, and every way it can be refused, with the place and key named.
#include "state/state_file.hpp"

#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

// Reads TOML state text into a DesiredState and compares it whole, then checks the refusals and
// the file hash. Accepted input is compared with a hand-built value, and refused input goes
// through failure_of, which turns the failure into a string, so that kind, place, key and wording
// are all held to the letter. In this first case, a group without "exclusive" comes out as true, a
// quoted key with a dot stays one group name, and an empty member name is kept.
TEST(StateFile, ReadsEveryPart) {
    const DesiredState state = read_state_text(R"(
service_users = ["deploy-bot", "ci-runner"]

[groups.ops]
members = ["alice", "deploy-bot"]

[groups.contractors]
members = ["carol"]
exclusive = false

[groups."with space.and dot"]
members = ["", "Ünïcode", "quote\"d"]

[prune]
groups = ["team-*", "ops"]
service_users = ["ci-*"]
)");
    const DesiredState expected{
        {"deploy-bot", "ci-runner"},
        {
            {"contractors", {"carol"}, false},
            {"ops", {"alice", "deploy-bot"}, true},
            {"with space.and dot", {"", "Ünïcode", "quote\"d"}, true},
        },
        PruneScope{{"team-*", "ops"}, {"ci-*"}},
    };
    EXPECT_EQ(state, expected);
}

// Empty text and a bare [groups] header both give the default state. A bare [prune] header is
// expected to give a PruneScope with no patterns, spelled out in the expected value.
TEST(StateFile, AbsentPartsAreEmpty) {
    EXPECT_EQ(read_state_text(""), DesiredState{});
    EXPECT_EQ(read_state_text("[prune]\n"), (DesiredState{{}, {}, PruneScope{}}));
    EXPECT_EQ(read_state_text("[groups]\n"), DesiredState{});
}

TEST(StateFile, RefusalsNameLineColumnAndKey) {
    // Unknown and repeated fields are placed differently from wrong values: an unknown key is
    // reported at the key, a wrong type at the value, a repeated name at its later occurrence, and
    // a missing field at the table's header. In `service_users = ["a", "b", "a"]` the second "a"
    // starts at column 28 and has index 2. In `# café` followed by a space and the bad byte, the
    // column is 8, not 9, because é is two bytes but one character. The r"( )r" delimiter is
    // needed because the reports themselves contain )" and would end a plain raw string early.
    const struct {
        std::string text;
        std::string report;
    } cases[] = {
        {"[groups.ops]\nmembrs = [\"a\"]\n",
         R"r(InvalidData("state file, line 2, column 1: `groups.ops.membrs`: group: unknown field `membrs` (did you mean `members`?)"))r"},
        {"service_user = []\n",
         R"r(InvalidData("state file, line 1, column 1: `service_user`: state: unknown field `service_user` (did you mean `service_users`?)"))r"},
        {"[prune]\ngroup = [\"x\"]\n",
         R"r(InvalidData("state file, line 2, column 1: `prune.group`: prune: unknown field `group` (did you mean `groups`?)"))r"},
        {"service_users = [\"a\", \"b\", \"a\"]\n",
         R"r(InvalidData("state file, line 1, column 28: `service_users[2]`: name \"a\" listed twice"))r"},
        {"[groups.ops]\nmembers = [\"x\",\n  \"x\"]\n",
         R"r(InvalidData("state file, line 3, column 3: `groups.ops.members[1]`: name \"x\" listed twice"))r"},
        {"[prune]\ngroups = [\"t*\", \"t*\"]\n",
         R"r(InvalidData("state file, line 2, column 17: `prune.groups[1]`: name \"t*\" listed twice"))r"},
        {"[groups.ops]\nexclusive = false\n",
         R"r(InvalidData("state file, line 1, column 1: `groups.ops.members`: group: missing field `members`"))r"},
        {"[groups.ops]\nmembers = \"alice\"\n",
         R"r(InvalidData("state file, line 2, column 11: `groups.ops.members`: invalid value: a string, expected an array"))r"},
        {"[groups.ops]\nmembers = [1]\n",
         R"r(InvalidData("state file, line 2, column 12: `groups.ops.members[0]`: invalid value: an integer, expected a string"))r"},
        {"[groups.ops]\nmembers = []\nexclusive = \"no\"\n",
         R"r(InvalidData("state file, line 3, column 13: `groups.ops.exclusive`: invalid value: a string, expected a boolean"))r"},
        {"groups = 3\n",
         R"r(InvalidData("state file, line 1, column 10: `groups`: invalid value: an integer, expected a table of groups"))r"},
        {"[groups]\nops = 3\n",
         R"r(InvalidData("state file, line 2, column 7: `groups.ops`: group: expected a table"))r"},
        {"[groups.ops\n",
         R"r(InvalidData("state file, line 1, column 12: Error while parsing table header: expected ']', saw '\\n'"))r"},
        {"\xff", R"r(InvalidData("state file, line 1, column 1: bytes that are not UTF-8; save the file as UTF-8"))r"},
        {"a = 1\n# caf\xc3\xa9 \xe9t\xc3\xa9\n",  // columns count characters
         R"r(InvalidData("state file, line 2, column 8: bytes that are not UTF-8; save the file as UTF-8"))r"},
        {"[groups.ops]\nmembers = [\"\xc0\xaf\"]\n",  // an overlong form
         R"r(InvalidData("state file, line 2, column 13: bytes that are not UTF-8; save the file as UTF-8"))r"},
        {"x = \"\xed\xa0\x80\"\n",  // a surrogate
         R"r(InvalidData("state file, line 1, column 6: bytes that are not UTF-8; save the file as UTF-8"))r"},
    };
    for (const auto& c : cases) {
        // The whole report must match, including hints and the parser's wording, so rewording a
        // message means updating the table. Quotes and backslashes within the message appear
        // escaped in the report.
        EXPECT_EQ(failure_of([&] { read_state_text(c.text); }), c.report) << c.text;
    }
}

TEST(StateFile, DeepNestingIsRefusedBeforeParsing) {
    // The brackets balance, so the depth of 5000 against a limit of 1000 is what gets reported.
    // This refusal names no line, column or key.
    const std::string deep = "x = " + std::string(5000, '[') + std::string(5000, ']') + "\n";
    EXPECT_EQ(failure_of([&] { read_state_text(deep); }),
              R"r(InvalidData("state file: tables, arrays or keys nested more than 1000 levels deep"))r");
}

// The digest is 64 lowercase hex digits over the raw bytes, with no parsing involved: "abc" is not
// valid TOML yet has a hash, and empty input gives the digest of zero bytes rather than a failure.
TEST(StateFile, HashIsTheSha256OfTheBytes) {
    EXPECT_EQ(state_file_hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(state_file_hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace admin_cli
