/*
 * Runs the command-line parser on lists of words and checks its two outcomes: an Args record for a
 * line that parses, or a ParseExit with a status and the texts for standard output and standard
 * error. Small helpers build the words and the expected record, and most tests walk a table of
 * such pairs. A refused line ends with status 2 and writes to standard error alone; help that was
 * asked for ends with status 0 and writes to standard output alone. The helpers keep no state, so
 * cases can be added, dropped or reordered freely.
 */
#include "command/command_line.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

// Puts a program path in front, as a real argv has it. The path has directories while the expected
// usage lines say just "admin-cli", so the tables also rely on the parser showing the last path
// component.
std::vector<std::string> words(std::initializer_list<const char*> list) {
    std::vector<std::string> out{"/usr/bin/admin-cli"};
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

// Builds the record a line should become. Whatever is not passed in keeps the default of Args, so
// a case names just what its words change, and a parser that sets something else as well fails the
// comparison.
Args with(Command command, bool json = false, bool silent = false, std::string config = kDefaultConfigPath) {
    Args args;
    args.config = std::move(config);
    args.silent = silent;
    args.json = json;
    args.command = std::move(command);
    // Derived from the path instead of passed in: an empty path, as from "--config=", differs from
    // the default and counts as given. A case that typed the default path after -c would look here
    // like one without -c, so the cases use other paths.
    args.config_given = args.config != kDefaultConfigPath;
    // The --yes of apply is expected in two places, in its own record and in Args, so it is copied
    // here. This reads args.command because `command` has already been moved from. For other
    // commands, yes keeps its default and is checked in ContextsAndYesParse.
    if (const auto* apply = std::get_if<ApplyCommand>(&args.command)) args.yes = apply->yes;
    return args;
}

// For the formats other than table and json. "-o json" is expected as the json flag with output
// left at its default, and "-o table" as the plain default record, so both use with() directly.
Args in_format(OutputFormat format, Command command) {
    Args args = with(std::move(command));
    args.output = format;
    return args;
}

struct ParseCase {
    std::vector<std::string> argv;
    Args expected;
};

// Looks at single fields that with() has no parameter for, instead of comparing whole records.
TEST(CommandLine, ContextsAndYesParse) {
    const auto parsed = [](std::initializer_list<const char*> list) {
        // If the line is refused, std::get throws and the test fails there, so the lambda needs no
        // check of its own.
        return std::get<Args>(parse_command_line(words(list)));
    };
    const Args listed = parsed({"--context", "staging,eu", "-j", "user", "list"});
    // The list of contexts stays one text, comma included; the parser does not split it.
    EXPECT_EQ(listed.context, "staging,eu");
    EXPECT_FALSE(listed.all_contexts || listed.config_given || listed.yes);
    EXPECT_TRUE(parsed({"--all-contexts", "test"}).all_contexts);
    // --yes is accepted after the command's argument ("ops --yes") as well as before it ("--yes
    // bob"), and also among options alone.
    for (const auto& change : {parsed({"group", "create", "ops", "--yes"}), parsed({"user", "delete", "--yes", "bob"}),
                               parsed({"user", "issue-app-token", "-u", "bob", "--yes"})})
        EXPECT_TRUE(change.yes);
    EXPECT_FALSE(parsed({"group", "create", "ops"}).yes);
}

TEST(CommandLine, EveryCommandParsesIntoItsRecord) {
    // An option left out and an option with an empty or zero value must stay apart: "--exp=0"
    // gives 0, not nullopt, and "--out=" gives an empty path. Lists keep the order and the text
    // typed: "-a a,b --app c" is two apps, "a,b" and "c". "+30" reads as 30, and
    // 18446744073709551615, the largest 64-bit value, is still accepted. A value may begin with a
    // dash, as "-login" does after --sort-by, and after "--" even "-g" is a plain argument.
    const std::vector<ParseCase> cases = {
        {words({"test"}), with(TestCommand{})},
        {words({"version"}), with(VersionCommand{})},
        {words({"app", "list"}), with(ListAppsCommand{})},
        {words({"group", "list"}), with(ListGroupsCommand{})},
        {words({"group", "create", "ops"}), with(CreateGroupCommand{"ops"})},
        {words({"group", "delete", "ops"}), with(DeleteGroupCommand{"ops"})},
        {words({"group", "add-user", "ops", "alice"}), with(AddUserToGroupCommand{"ops", "alice"})},
        {words({"group", "remove-user", "ops", "alice"}), with(RemoveUserFromGroupCommand{"ops", "alice"})},
        {words({"user", "list"}), with(ListUsersCommand{})},
        {words({"user", "create", "bob"}), with(CreateUserCommand{"bob", false})},
        {words({"user", "create", "bob", "-r"}), with(CreateUserCommand{"bob", true})},
        {words({"user", "create", "--service", "bob"}), with(CreateUserCommand{"bob", true})},
        {words({"user", "create", "bob", "--password-stdin"}), with(CreateUserCommand{"bob", false, true})},
        {words({"user", "password", "--password-stdin", "bob"}), with(SetPasswordCommand{"bob", true})},
        {words({"config", "check"}), with(CheckConfigCommand{})},
        {words({"-j", "doctor"}), with(DoctorCommand{}, true)},
        {words({"-c", "gw.toml", "-j", "config", "check"}), with(CheckConfigCommand{}, true, false, "gw.toml")},
        {words({"user", "delete", "bob"}), with(DeleteUserCommand{"bob"})},
        {words({"user", "password", "bob"}), with(SetPasswordCommand{"bob", false})},
        {words({"-c", "gw.toml", "config", "check"}), with(CheckConfigCommand{}, false, false, "gw.toml")},
        {words({"user", "invalidate", "bob"}), with(InvalidateCommand{"bob"})},
        {words({"user", "issue-app-token", "-u", "alice"}), with(IssueAppTokenCommand{"alice", {}, std::nullopt})},
        {words({"user", "issue-app-token", "--user", "alice", "-a", "a,b", "--app", "c", "-x", "+30"}),
         with(IssueAppTokenCommand{"alice", {"a,b", "c"}, 30})},
        {words({"user", "issue-app-token", "-u", "a", "--exp", "18446744073709551615", "-a", "app-b", "-a", "app-a"}),
         with(IssueAppTokenCommand{"a", {"app-b", "app-a"}, 18446744073709551615ULL})},
        {words({"user", "issue-app-token", "-u", "a", "--exp=0"}), with(IssueAppTokenCommand{"a", {}, 0})},
        // Texts are taken exactly as typed.
        {words({"group", "create", " Ops "}), with(CreateGroupCommand{" Ops "})},
        {words({"group", "add-user", "--", "-g", "-u"}), with(AddUserToGroupCommand{"-g", "-u"})},
        {words({"user", "create", "--", "--service=x"}), with(CreateUserCommand{"--service=x", false})},
        {words({"-c", "--json=1", "test"}), with(TestCommand{}, false, false, "--json=1")},
        {words({"user", "issue-app-token", "-u", "--service=x"}),
         with(IssueAppTokenCommand{"--service=x", {}, std::nullopt})},
        {words({"user", "delete", ""}), with(DeleteUserCommand{""})},
        // Output formats; -o json is -j.
        {words({"-o", "json", "user", "list"}), with(ListUsersCommand{}, true)},
        {words({"-j", "--output=json", "group", "list"}), with(ListGroupsCommand{}, true)},
        {words({"-o", "table", "test"}), with(TestCommand{})},
        {words({"-o", "tsv", "user", "issue-app-token", "-u", "a"}),
         in_format(OutputFormat::Tsv, IssueAppTokenCommand{"a", {}, std::nullopt})},
        {words({"--output", "csv", "user", "list", "--columns", "login,kind", "--no-headers", "--sort-by", "-login",
                "--sort-by", "kind", "--where", "kind=svc", "--where", "login!=ci-*", "--raw-cells"}),
         in_format(OutputFormat::Csv,
                   ListUsersCommand{{"login,kind", true, {"-login", "kind"}, {"kind=svc", "login!=ci-*"}, true}})},
        {words({"-o", "name", "app", "list", "--sort-by=name"}),
         in_format(OutputFormat::Name, ListAppsCommand{{std::nullopt, false, {"name"}, {}, false}})},
        // Root options.
        {words({"-j", "user", "list"}), with(ListUsersCommand{}, true)},
        {words({"-s", "--json", "test"}), with(TestCommand{}, true, true)},
        {words({"-sj", "test"}), with(TestCommand{}, true, true)},
        {words({"-c", "/tmp/c.toml", "test"}), with(TestCommand{}, false, false, "/tmp/c.toml")},
        {words({"--config=rel.toml", "test"}), with(TestCommand{}, false, false, "rel.toml")},
        {words({"--config", "", "test"}), with(TestCommand{}, false, false, "")},
        // "--name=" is the empty value, never the next word; inside another option's value it is just text.
        {words({"--config=", "test"}), with(TestCommand{}, false, false, "")},
        {words({"-c", "--config=", "test"}), with(TestCommand{}, false, false, "--config=")},
        {words({"-sc", "--json=1", "test"}), with(TestCommand{}, false, true, "--json=1")},
        {words({"user", "issue-app-token", "--app=", "--user=a"}), with(IssueAppTokenCommand{"a", {""}, std::nullopt})},
        {words({"user", "issue-app-token", "--user=", "-a", ""}), with(IssueAppTokenCommand{"", {""}, std::nullopt})},
        // State files: a file, or for apply a saved plan in its place.
        {words({"export"}), with(ExportCommand{})},
        {words({"plan", "s.toml"}), with(PlanCommand{"s.toml", false, false, std::nullopt, {}})},
        {words({"-j", "plan", "--prune", "s.toml", "--detailed-exitcode", "--out", "p.json"}),
         with(PlanCommand{"s.toml", true, true, "p.json", {}}, true)},
        {words({"plan", "--out=", "s.toml"}), with(PlanCommand{"s.toml", false, false, "", {}})},
        {words({"apply", "s.toml"}), with(ApplyCommand{"s.toml", std::nullopt, false, false, false, {}})},
        {words({"apply", "--yes", "--force", "--prune", "s.toml"}),
         with(ApplyCommand{"s.toml", std::nullopt, true, true, true, {}})},
        {words({"apply", "--plan", "p.json"}), with(ApplyCommand{std::nullopt, "p.json", false, false, false, {}})},
        {words({"apply", "--", "--plan"}), with(ApplyCommand{"--plan", std::nullopt, false, false, false, {}})},
    };
    for (const auto& c : cases) {
        auto result = parse_command_line(c.argv);
        // ASSERT leaves the test on a mismatch, so the std::get<Args> below cannot throw. The
        // message is built only when the check has failed, so its std::get<ParseExit> is not
        // reached for a line that parsed.
        ASSERT_TRUE(std::holds_alternative<Args>(result)) << ::testing::PrintToString(c.argv) << "\n"
                                                          << std::get<ParseExit>(result).err;
        EXPECT_EQ(std::get<Args>(result), c.expected) << ::testing::PrintToString(c.argv);
    }
}

// A line that must be refused, with what it has to print. An empty `usage` checks nothing, because
// find("") returns 0 and not npos. A bare "error: " prefix leaves the rest of the wording open, so
// such a case pins down the refusal but not its text.
struct ExitCase {
    std::vector<std::string> argv;
    int status;
    std::string err_prefix;  // "error: ..." for usage errors, "Usage: ..." for help on stderr
    std::string usage;       // the usage line that must appear
};

// A line that stops at a group word such as "user", or has no words at all, gets that level's
// help, but on standard error and with status 2, because nothing was run. Options without a
// command, as in "-j", are a usage error instead and start with "error: ".
TEST(CommandLine, UsageErrorsAndMissingSubcommands) {
    // Numbers are tried just outside what is accepted: 18446744073709551616 is one more than the
    // largest 64-bit value, and "0x10", " 30" and "++3" show that the whole text must be decimal
    // digits after at most one plus. A switch takes no value, not even the empty one in
    // "--silent=". Conflicts name options by their long form, so "-r" is reported as '--service'.
    // A root option typed after the command word is unknown there, and "-o" also gets a tip
    // showing the corrected line.
    const std::vector<ExitCase> cases = {
        {words({}), 2, "Usage: admin-cli [OPTIONS] <COMMAND>\n", ""},
        {words({"app"}), 2, "Usage: admin-cli app <COMMAND>\n", ""},
        {words({"group"}), 2, "Usage: admin-cli group <COMMAND>\n", ""},
        {words({"-j", "user"}), 2, "Usage: admin-cli user <COMMAND>\n", ""},
        {words({"config"}), 2, "Usage: admin-cli config <COMMAND>\n", ""},
        {words({"config", "check", "x"}), 2, "error: unexpected argument 'x' found", "Usage: admin-cli config check"},
        {words({"-j"}), 2, "error: ", "Usage: admin-cli [OPTIONS] <COMMAND>"},
        {words({"bogus"}), 2, "error: unexpected argument 'bogus' found", "Usage: admin-cli [OPTIONS] <COMMAND>"},
        {words({"user", "list", "--json"}), 2, "error: unexpected argument '--json' found",
         "Usage: admin-cli user list"},
        {words({"test", "-c", "x"}), 2, "error: unexpected argument '-c' found", "Usage: admin-cli test"},
        {words({"user", "create"}), 2, "error: the following required argument was not provided: <USER>",
         "Usage: admin-cli user create [OPTIONS] <USER>"},
        {words({"user", "create", "a", "b"}), 2, "error: unexpected argument 'b' found", ""},
        {words({"group", "add-user", "g"}), 2, "error: ", "Usage: admin-cli group add-user [OPTIONS] <GROUP> <USER>"},
        {words({"user", "issue-app-token"}), 2, "error: the following required argument was not provided: --user",
         "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>"},
        {words({"user", "issue-app-token", "-u", "a", "-x", "-1"}), 2, "error: ", ""},
        {words({"user", "issue-app-token", "-u", "a", "-x", "1.5"}), 2, "error: invalid value '1.5' for '--exp <EXP>'",
         ""},
        {words({"user", "issue-app-token", "-u", "a", "-x", ""}), 2, "error: invalid value '' for '--exp <EXP>'", ""},
        {words({"user", "issue-app-token", "-u", "a", "--exp="}), 2, "error: invalid value '' for '--exp <EXP>'",
         "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>"},
        // An option given twice is reported with the usage of the command that owns it.
        {words({"-c", "a", "-c", "b", "test"}), 2, "error: ", "Usage: admin-cli [OPTIONS] <COMMAND>"},
        {words({"--config=a", "-cb", "user", "list"}), 2, "error: ", "Usage: admin-cli [OPTIONS] <COMMAND>"},
        {words({"user", "issue-app-token", "-u", "a", "--user=b"}), 2,
         "error: ", "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>"},
        {words({"user", "create", "bob", "-r", "--password-stdin"}), 2,
         "error: the argument '--password-stdin' cannot be used with '--service'",
         "Usage: admin-cli user create [OPTIONS] <USER>"},
        {words({"user", "password", "bob", "--password-stdin=yes"}), 2,
         "error: unexpected value 'yes' for '--password-stdin' found",
         "Usage: admin-cli user password [OPTIONS] <USER>"},
        {words({"user", "list", "--password-stdin"}), 2, "error: unexpected argument '--password-stdin' found", ""},
        {words({"user", "issue-app-token", "-u", "a", "-x", "18446744073709551616"}), 2, "error: ", ""},
        {words({"user", "issue-app-token", "-u", "a", "-x", "0x10"}), 2, "error: ", ""},
        {words({"user", "issue-app-token", "-u", "a", "-x", " 30"}), 2, "error: ", ""},
        {words({"user", "issue-app-token", "-u", "a", "-x", "++3"}), 2, "error: ", ""},
        {words({"--json=false", "test"}), 2, "error: ", ""},
        {words({"--json=true", "test"}), 2, "error: unexpected value 'true' for '--json' found",
         "Usage: admin-cli test"},
        {words({"--silent=", "test"}), 2, "error: unexpected value '' for '--silent' found", ""},
        {words({"user", "create", "bob", "--service=true"}), 2, "error: unexpected value 'true' for '--service' found",
         "Usage: admin-cli user create [OPTIONS] <USER>"},
        {words({"-c"}), 2, "error: ", ""},
        {words({"test", "app", "list"}), 2, "error: unexpected argument 'app' found", "Usage: admin-cli test"},
        {words({"help", "nope"}), 2, "error: unrecognized subcommand 'nope'", ""},
        {words({"user", "create", "-r", "bob", "--password-stdin"}), 2,
         "error: the argument '--password-stdin' cannot be used with '--service'", "Usage: admin-cli user create"},
        {words({"user", "password", "bob", "--password-stdin=true"}), 2,
         "error: unexpected value 'true' for '--password-stdin' found", ""},
        {words({"user", "delete", "bob", "--password-stdin"}), 2, "error: ", "Usage: admin-cli user delete"},
        {words({"plan"}), 2, "error: the following required argument was not provided: <FILE>",
         "Usage: admin-cli plan [OPTIONS] <FILE>"},
        {words({"apply"}), 2, "error: the following required argument was not provided: <FILE> (or '--plan <PLAN>')",
         "Usage: admin-cli apply [OPTIONS] [<FILE>]"},
        {words({"apply", "s.toml", "--plan", "p.json"}), 2,
         "error: the argument '--plan <PLAN>' cannot be used with '<FILE>'", "Usage: admin-cli apply"},
        {words({"apply", "--prune", "--plan", "p.json"}), 2,
         "error: the argument '--prune' cannot be used with '--plan'", "Usage: admin-cli apply"},
        {words({"apply", "a.toml", "b.toml"}), 2, "error: unexpected argument 'b.toml' found", ""},
        {words({"plan", "s.toml", "--yes"}), 2, "error: unexpected argument '--yes' found", ""},
        {words({"-o", "xml", "user", "list"}), 2,
         "error: invalid value 'xml' for '--output <FORMAT>': expected one of table, json, jsonl, csv, tsv, name, html",
         "Usage: admin-cli [OPTIONS] <COMMAND>"},
        {words({"-o", "csv", "test"}), 2, "error: the output format 'csv' does not fit 'test'; it writes table, json",
         "Usage: admin-cli test"},
        {words({"-o", "jsonl", "doctor"}), 2, "error: the output format 'jsonl' does not fit 'doctor'", ""},
        {words({"-j", "-o", "tsv", "app", "list"}), 2,
         "error: the argument '--json' cannot be used with '--output tsv'", ""},
        {words({"user", "list", "-o", "csv"}), 2, "error: unexpected argument '-o' found",
         "tip: root options go before the command word: admin-cli -o csv user list"},
        {words({"group", "create", "g", "--columns", "name"}), 2, "error: unexpected argument '--columns' found", ""},
    };
    for (const auto& c : cases) {
        auto result = parse_command_line(c.argv);
        // A line that parsed by mistake stops the test here, before std::get<ParseExit> could
        // throw on it. The words are printed with each check, since the table rows have no names.
        ASSERT_TRUE(std::holds_alternative<ParseExit>(result)) << ::testing::PrintToString(c.argv);
        const auto& exit = std::get<ParseExit>(result);
        EXPECT_EQ(exit.status, c.status) << ::testing::PrintToString(c.argv);
        // Nothing may reach standard output for a refused line, so a script that captures the
        // output does not take an error text for data.
        EXPECT_EQ(exit.out, "") << ::testing::PrintToString(c.argv);
        // The prefix must be the very start of the text, while the usage line may stand anywhere
        // after it.
        EXPECT_TRUE(exit.err.starts_with(c.err_prefix)) << ::testing::PrintToString(c.argv) << "\n" << exit.err;
        EXPECT_NE(exit.err.find(c.usage), std::string::npos) << ::testing::PrintToString(c.argv) << "\n" << exit.err;
    }
}

// Help can be asked for with -h or --help, with a leading "help" followed by the command's path,
// or with "help" inside a group: "help user create" and "user help issue-app-token" each reach the
// page of the last command named. The status is 0 because the request was met, unlike the same
// "Usage:" text for a line that stops at a group word.
TEST(CommandLine, HelpGoesToStandardOutputWithStatusZero) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {words({"-h"}), "Usage: admin-cli [OPTIONS] <COMMAND>\n"},
        {words({"--help"}), "Usage: admin-cli [OPTIONS] <COMMAND>\n"},
        {words({"help"}), "Usage: admin-cli [OPTIONS] <COMMAND>\n"},
        {words({"help", "user", "create"}), "Usage: admin-cli user create [OPTIONS] <USER>\n"},
        {words({"user", "help", "issue-app-token"}), "Usage: admin-cli user issue-app-token [OPTIONS] --user <USER>\n"},
        {words({"group", "add-user", "-h"}), "Usage: admin-cli group add-user [OPTIONS] <GROUP> <USER>\n"},
        {words({"user", "-h"}), "Usage: admin-cli user <COMMAND>\n"},
        {words({"app", "help"}), "Usage: admin-cli app <COMMAND>\n"},
        {words({"config", "-h"}), "Usage: admin-cli config <COMMAND>\n"},
        {words({"help", "config", "check"}), "Usage: admin-cli config check\n"},
        // Asking for the help of `help` is asking for help.
        {words({"help", "help"}), "Usage: admin-cli [OPTIONS] <COMMAND>\n"},
        {words({"user", "help", "help"}), "Usage: admin-cli user <COMMAND>\n"},
        {words({"help", "user", "help"}), "Usage: admin-cli user <COMMAND>\n"},
    };
    for (const auto& [argv, first_line] : cases) {
        auto result = parse_command_line(argv);
        ASSERT_TRUE(std::holds_alternative<ParseExit>(result)) << ::testing::PrintToString(argv);
        const auto& exit = std::get<ParseExit>(result);
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(exit.err, "");
        // Each expected line ends with its newline, so the usage has to stop there: "Usage:
        // admin-cli config check\n" would not match a line that went on with "[OPTIONS]".
        EXPECT_TRUE(exit.out.starts_with(first_line)) << exit.out;
    }
}

// The whole page is compared, so a new command or root option, a changed text or another order has
// to be entered here too. The spacing follows from the widest entry plus two spaces: "history" has
// 7 characters, so the text of "help" starts 9 characters after the name. A longer command name
// would move that text and fail the test, even though the words stayed the same.
TEST(CommandLine, RootHelpListsTheTreeWithItsTexts) {
    const auto exit = std::get<ParseExit>(parse_command_line(words({"--help"})));
    EXPECT_EQ(exit.out,
              "Usage: admin-cli [OPTIONS] <COMMAND>\n"
              "\n"
              "Commands:\n"
              "  test\n"
              "  app\n"
              "  group\n"
              "  user\n"
              "  history\n"
              "  version\n"
              "  config\n"
              "  doctor\n"
              "  export\n"
              "  plan\n"
              "  apply\n"
              "  report\n"
              "  help     Print this message or the help of the given subcommand(s)\n"
              "\n"
              "Options:\n"
              "  -c, --config <CONFIG>  [default: /etc/holvane/client.toml]\n"
              "      --context <NAME>   Run against this context of the settings file (NAME,NAME,... for several)\n"
              "      --all-contexts     Run against every context of the settings file\n"
              "  -s, --silent\n"
              "  -j, --json             Output in JSON format\n"
              "  -o, --output <FORMAT>  Output format: table, json, jsonl, csv, tsv, name or html\n"
              "  -h, --help             Print help\n");
    // From here on just single lines are looked for, so other options can be added to these pages.
    // Their spacing still counts: "-a, --app <APPS>" has 16 characters and 3 spaces, "-x, --exp
    // <EXP>" has 15 and 4, which puts both texts at the same column. A wider option would shift
    // both.
    const auto token = std::get<ParseExit>(parse_command_line(words({"user", "issue-app-token", "--help"})));
    EXPECT_NE(token.out.find("-a, --app <APPS>   List of application HOST NAMES\n"), std::string::npos) << token.out;
    EXPECT_NE(token.out.find("-x, --exp <EXP>    Expiration time in days (can exceed the limits)\n"),
              std::string::npos);
    // Both commands that take a password must offer the switch. The line feed and six spaces in
    // front pin an entry without a short form: its name stands where the long names of the other
    // options begin. The two spaces after it hold as long as no entry on either page is wider.
    for (const auto* command : {"create", "password"}) {
        const auto help = std::get<ParseExit>(parse_command_line(words({"user", command, "-h"})));
        EXPECT_NE(help.out.find("\n      --password-stdin  Read the password from standard input\n"), std::string::npos)
            << help.out;
    }
}

// The name comes from the first word of argv, cut to its last path component:
// "./bin/holvane-admin" is shown as "holvane-admin". A renamed or linked program therefore prints
// usage lines that can be typed as they stand.
TEST(CommandLine, UsageLinesNameTheProgramAsInvoked) {
    auto exit = std::get<ParseExit>(parse_command_line({"./bin/holvane-admin", "user", "create"}));
    EXPECT_NE(exit.err.find("Usage: holvane-admin user create [OPTIONS] <USER>"), std::string::npos) << exit.err;
}

TEST(CommandLine, ProgramNameShowsTerminalSafe) {
    auto exit = std::get<ParseExit>(parse_command_line({"/tmp/x\x1b[2J\u202e", "user", "create"}));
    EXPECT_NE(exit.err.find("Usage: x\\u{1b}[2J\\u{202e} user create [OPTIONS] <USER>"), std::string::npos) << exit.err;
}

}  // namespace
}  // namespace admin_cli
