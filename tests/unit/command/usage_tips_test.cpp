// Usage errors keep their first line, usage line and status, quote the words as typed, and
// carry a tip only where the correction is plain.
#include "command/command_line.hpp"
#include "command/usage_tips.hpp"
#include "core/edit_distance.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

std::vector<std::string> words(std::initializer_list<const char*> list) {
    std::vector<std::string> out{"/usr/bin/admin-cli"};
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::string usage_error(const std::string& message, const std::string& tip, const std::string& usage) {
    return "error: " + message + "\n\n" + (tip.empty() ? "" : "  tip: " + tip + "\n\n") + "Usage: admin-cli " + usage +
           "\n\nFor more information, try '--help'.\n";
}

TEST(UsageTips, EditDistance) {
    const struct {
        const char* a;
        const char* b;
        std::size_t edits;
    } cases[] = {
        {"user", "user", 0}, {"usr", "user", 1},   {"usre", "user", 1}, {"uesr", "user", 1}, {"sur", "user", 2},
        {"", "app", 3},      {"grop", "group", 1}, {"test", "", 4},     {"abcd", "badc", 2}, {"ca", "abc", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.edits) << c.a << " " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.edits) << c.b << " " << c.a;
    }
}

TEST(UsageTips, ShellCommandLineQuotesOnlyWhatTheShellWouldRead) {
    EXPECT_EQ(shell_command_line({"admin-cli", "-c", "/etc/holvane/a b.toml", "user", "create", "o'neil", "", "x=1"}),
              R"(admin-cli -c '/etc/holvane/a b.toml' user create 'o'\''neil' '' x=1)");
}

TEST(UsageTips, ErrorsCarryATipWhereTheCorrectionIsPlain) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        // Root options after the command word: the corrected line, with values and quoting.
        {words({"user", "list", "--json"}),
         usage_error("unexpected argument '--json' found",
                     "root options go before the command word: admin-cli --json user list", "user list [OPTIONS]")},
        {words({"-s", "user", "create", "bob", "-j", "-c", "my conf.toml"}),
         usage_error("unexpected argument '-j' found",
                     "root options go before the command word: admin-cli -s -j -c 'my conf.toml' user create bob",
                     "user create [OPTIONS] <USER>")},
        {words({"test", "-sj", "--config=gw.toml"}),
         usage_error("unexpected argument '-sj' found",
                     "root options go before the command word: admin-cli -sj --config=gw.toml test", "test")},
        // Moved, the words would still fail: no tip.
        {words({"user", "create", "-j"}),
         usage_error("the following required argument was not provided: <USER>", "", "user create [OPTIONS] <USER>")},
        {words({"user", "list", "-j", "extra"}),
         usage_error("unexpected argument '-j' found", "", "user list [OPTIONS]")},
        // A mistyped command word within two edits of a real one, at any depth.
        {words({"usr", "list"}),
         usage_error("unexpected argument 'usr' found", "a similar subcommand exists: 'user'", "[OPTIONS] <COMMAND>")},
        {words({"-j", "user", "lsit"}),
         usage_error("unexpected argument 'lsit' found", "a similar subcommand exists: 'list'", "user <COMMAND>")},
        {words({"group", "add-usr", "g", "u"}),
         usage_error("unexpected argument 'add-usr' found", "a similar subcommand exists: 'add-user'",
                     "group <COMMAND>")},
        {words({"hlep"}),
         usage_error("unexpected argument 'hlep' found", "a similar subcommand exists: 'help'", "[OPTIONS] <COMMAND>")},
        {words({"help", "gruop"}),
         usage_error("unrecognized subcommand 'gruop'", "a similar subcommand exists: 'group'", "[OPTIONS] <COMMAND>")},
        // Two edits still get the tip, three none.
        {words({"cnfg", "check"}), usage_error("unexpected argument 'cnfg' found",
                                               "a similar subcommand exists: 'config'", "[OPTIONS] <COMMAND>")},
        {words({"cfg", "check"}), usage_error("unexpected argument 'cfg' found", "", "[OPTIONS] <COMMAND>")},
        {words({"bogus"}), usage_error("unexpected argument 'bogus' found", "", "[OPTIONS] <COMMAND>")},
        // A word after a complete command is no mistyped command word.
        {words({"test", "tset"}), usage_error("unexpected argument 'tset' found", "", "test")},
        {words({"user", "-x"}), usage_error("unexpected argument '-x' found", "", "user <COMMAND>")},
        // What the parser leaves of a cluster of switches is named as typed.
        {words({"-s=1", "version"}), usage_error("unexpected argument '-s=1' found", "", "version")},
        {words({"-sjx", "test"}), usage_error("unexpected argument '-sjx' found", "", "test")},
        {words({"user", "create", "bob", "-r=yes"}),
         usage_error("unexpected argument '-r=yes' found", "", "user create [OPTIONS] <USER>")},
        // Words that could drive the terminal are quoted escaped; a tip that would have to show
        // such a word is left out, since pasted it would be another word.
        {words({"user", "list", "a\x1b]52;c;SGVsbG8=\x07\r\xff\u202e"}),
         usage_error("unexpected argument 'a\\u{1b}]52;c;SGVsbG8=\\u{7}\\r\\xff\\u{202e}' found", "",
                     "user list [OPTIONS]")},
        {words({"usr\x1b"}), usage_error("unexpected argument 'usr\\u{1b}' found",
                                         "a similar subcommand exists: 'user'", "[OPTIONS] <COMMAND>")},
        {words({"user", "delete", "bob\u200b", "-j"}),
         usage_error("unexpected argument '-j' found", "", "user delete [OPTIONS] <USER>")},
        {words({"-c", "a\u2066.toml", "user", "list", "-s"}),
         usage_error("unexpected argument '-s' found", "", "user list [OPTIONS]")},
        {words({"user", "list", "-j", "-c", "\u4e2d \u00e9.toml"}),
         usage_error("unexpected argument '-j' found",
                     "root options go before the command word: admin-cli -j -c '\u4e2d \u00e9.toml' user list",
                     "user list [OPTIONS]")},
    };
    for (const auto& [argv, err] : cases) {
        auto result = parse_command_line(argv);
        ASSERT_TRUE(std::holds_alternative<ParseExit>(result)) << ::testing::PrintToString(argv);
        const auto& exit = std::get<ParseExit>(result);
        EXPECT_EQ(exit.status, 2) << ::testing::PrintToString(argv);
        EXPECT_EQ(exit.out, "") << ::testing::PrintToString(argv);
        EXPECT_EQ(exit.err, err) << ::testing::PrintToString(argv);
    }
}

TEST(UsageTips, HelpOfHelpIsTheHelp) {
    EXPECT_EQ(std::get<ParseExit>(parse_command_line(words({"help", "help"}))).out,
              std::get<ParseExit>(parse_command_line(words({"help"}))).out);
}

}  // namespace
}  // namespace admin_cli
