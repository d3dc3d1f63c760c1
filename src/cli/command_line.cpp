/*
 * Turns the argument vector into either an Args with its command filled in or a ParseExit with a
 * status and the text to show. CommandTree's constructor builds the subcommands and binds their
 * options by reference to one shared Values. parse() then runs the library parser, makes the
 * checks it leaves out, finds the innermost command entered and calls the builder stored for that
 * leaf. Builders read Values, so they must run after a successful parse. Help that was asked for
 * ends with status 0; usage errors and incomplete commands end with 2.
 */
#include "cli/command_line.hpp"

#include "cli/help_formatter.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>

namespace admin_cli {
namespace {

constexpr const char* kHelpCommandText = "Print this message or the help of the given subcommand(s)";

// The values the parser fills in, before they become one Command.
struct Values {
    Args args;
    // Shared by the leaves that take a group, as `user` is by those that take a user; each builder
    // copies out just the fields its own command needs.
    std::string group;
    std::string user;
    bool service = false;
    std::vector<std::string> apps;
    std::optional<std::string> exp;
    std::vector<std::string> help_path;
};

CLI::App* add_command(CLI::App& parent, const std::string& name) {
    CLI::App* sub = parent.add_subcommand(name);
    sub->set_help_flag("-h,--help", "Print help");
    return sub;
}

void add_positional(CLI::App& app, const std::string& name, std::string& target) {
    app.add_option(name, target)->required()->type_name(name);
}

CLI::App* add_help_command(CLI::App& parent, Values& values) {
    CLI::App* help = parent.add_subcommand("help", kHelpCommandText);
    // Called without a name, this removes the help flag, so the command's help text does not list
    // one.
    help->set_help_flag();
    // Zero words are allowed too: a bare `help` then describes the parent command itself.
    help->add_option("COMMAND", values.help_path)->type_name("COMMAND")->expected(0, -1);
    return help;
}

// The command tree and what each leaf yields.
class CommandTree {
public:
    explicit CommandTree(std::string program) : root_("", std::move(program)) {
        root_.formatter(std::make_shared<HelpFormatter>());
        root_.set_help_flag("-h,--help", "Print help");
        // Zero is allowed so that a line with options but no command gets through the library and
        // is answered by parse() in its own words.
        root_.require_subcommand(0, 1);
        // Must come before the subcommands are added: the library copies this setting into a
        // subcommand when it is created, and parse() relies on finding extras at each level.
        root_.allow_extras();
        // default_str only sets what the help shows; the value used when the option is absent is
        // the initial one in Args.
        root_.add_option("-c,--config", values_.args.config)
            ->type_name("CONFIG")
            ->default_str(kDefaultConfigPath);
        root_.add_flag("-s,--silent", values_.args.silent)->disable_flag_override();
        root_.add_flag("-j,--json", values_.args.json, "Output in JSON format")->disable_flag_override();

        leaf(root_, "test", [](Values&) { return Command{TestCommand{}}; });

        CLI::App* app = add_command(root_, "app");
        leaf(*app, "list", [](Values&) { return Command{ListAppsCommand{}}; });
        groups_.push_back(app);

        CLI::App* group = add_command(root_, "group");
        leaf(*group, "list", [](Values&) { return Command{ListGroupsCommand{}}; });
        add_positional(*leaf(*group, "create", [](Values& v) { return Command{CreateGroupCommand{v.group}}; }),
                       "GROUP", values_.group);
        add_positional(*leaf(*group, "delete", [](Values& v) { return Command{DeleteGroupCommand{v.group}}; }),
                       "GROUP", values_.group);
        // The two commands differ only in the record they yield. The flag is copied into the
        // builder, which runs long after this loop has ended.
        for (auto [name, add] : {std::pair{"add-user", true}, std::pair{"remove-user", false}}) {
            CLI::App* cmd = leaf(*group, name, [add = add](Values& v) {
                return add ? Command{AddUserToGroupCommand{v.group, v.user}}
                           : Command{RemoveUserFromGroupCommand{v.group, v.user}};
            });
            // Positionals are filled in the order they are added: `add-user ops alice` gives group
            // "ops" and user "alice".
            add_positional(*cmd, "GROUP", values_.group);
            add_positional(*cmd, "USER", values_.user);
        }
        groups_.push_back(group);

        CLI::App* user = add_command(root_, "user");
        leaf(*user, "list", [](Values&) { return Command{ListUsersCommand{}}; });
        CLI::App* create = leaf(*user, "create", [](Values& v) { return Command{CreateUserCommand{v.user, v.service}}; });
        add_positional(*create, "USER", values_.user);
        create->add_flag("-r,--service", values_.service)->disable_flag_override();
        add_positional(*leaf(*user, "delete", [](Values& v) { return Command{DeleteUserCommand{v.user}}; }),
                       "USER", values_.user);
        add_positional(*leaf(*user, "password", [](Values& v) { return Command{SetPasswordCommand{v.user}}; }),
                       "USER", values_.user);
        add_positional(*leaf(*user, "invalidate", [](Values& v) { return Command{InvalidateCommand{v.user}}; }),
                       "USER", values_.user);
        issue_token_ = leaf(*user, "issue-app-token", [](Values& v) {
            // `exp` is checked after the parse; see exp_days().
            return Command{IssueAppTokenCommand{v.user, v.apps, std::nullopt}};
        });
        issue_token_->add_option("-u,--user", values_.user)->required()->type_name("USER");
        // Each -a takes exactly one name, and repeats add up: `-a one -a two` gives both, in that
        // order. Without the limit, an -a could also take the words after it.
        issue_token_->add_option("-a,--app", values_.apps, "List of application HOST NAMES")
            ->type_name("APPS")
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        // Read as text: the parser's own unsigned conversion would accept "-1", "0x10" and " 30".
        issue_token_->add_option("-x,--exp", values_.exp, "Expiration time in days (can exceed the limits)")
            ->type_name("EXP");
        groups_.push_back(user);

        leaf(root_, "version", [](Values&) { return Command{VersionCommand{}}; });

        // Added last, once groups_ is complete, so that the root and each group get a help command
        // while leaves do not.
        help_commands_.push_back(add_help_command(root_, values_));
        for (CLI::App* g : groups_) help_commands_.push_back(add_help_command(*g, values_));
    }

    std::variant<Args, ParseExit> parse(const std::vector<std::string>& argv);

private:
    using Build = std::function<Command(Values&)>;

    // Registers the command together with the function that makes its record. The returned pointer
    // lets the caller add arguments; the parent owns the command.
    CLI::App* leaf(CLI::App& parent, const std::string& name, Build build) {
        CLI::App* sub = add_command(parent, name);
        leaves_.emplace_back(sub, std::move(build));
        return sub;
    }

    // The innermost command the parser entered: its usage line goes with an error.
    const CLI::App& deepest() const {
        const CLI::App* app = &root_;
        // Without a filter, get_subcommands gives only those entered in this parse. For `user
        // create alice` the walk goes from the root to `user` to `create`, which has none below it
        // and is returned.
        for (;;) {
            auto chosen = app->get_subcommands();
            if (chosen.empty()) return *app;
            app = chosen.front();
        }
    }

    ParseExit usage_error(const CLI::App& app, const std::string& message) const {
        return {2, "", "error: " + message + "\n\n" + usage_line(app) + "\n\nFor more information, try '--help'.\n"};
    }

    static std::string help_of(const CLI::App& app) {
        return HelpFormatter{}.make_help(&app, "", CLI::AppFormatMode::Normal);
    }

    std::variant<Args, ParseExit> help_command(const CLI::App& help) const;
    static std::optional<std::uint64_t> parse_exp(const std::string& text);

    CLI::App root_;
    Values values_;
    std::vector<std::pair<CLI::App*, Build>> leaves_;
    std::vector<CLI::App*> groups_;
    std::vector<CLI::App*> help_commands_;
    CLI::App* issue_token_ = nullptr;
};

// The parser's messages start with a capital; ours follow "error: " in lower case.
std::string lower_first(std::string text) {
    // The second letter is checked so that words in capitals keep their form: "The" becomes "the",
    // but "USER" stays. The casts matter because these functions are undefined for negative char
    // values.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Switches take no value, but the parser accepts "--json=true" (and "--json=" as "--json").
std::optional<std::string> switch_with_value(const std::vector<std::string>& argv) {
    static constexpr std::string_view kTakesValue[] = {"-c", "--config", "-u", "--user", "-a", "--app", "-x", "--exp"};
    static constexpr std::string_view kSwitches[] = {"--silent", "--json", "--service"};
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        if (word == "--") break;
        // Only the exact option word skips the next one. In `--config --json=x` the second word is
        // a file name, while `--config=x` already holds its value and skips nothing.
        if (std::find(std::begin(kTakesValue), std::end(kTakesValue), word) != std::end(kTakesValue)) {
            ++i;  // the next word is that option's value, whatever it looks like
            continue;
        }
        for (std::string_view name : kSwitches) {
            if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=')
                return "unexpected value '" + word.substr(name.size() + 1) + "' for '" + std::string{name} + "' found";
        }
    }
    return std::nullopt;
}

// The parser says "USER is required" or "--user is required".
std::string required_message(std::string text) {
    const std::string suffix = " is required";
    // The strict size comparison guarantees a name before the suffix. "USER is required" names
    // <USER>, while "--user is required" keeps --user without brackets.
    if (text.size() > suffix.size() && text.ends_with(suffix)) {
        std::string name = text.substr(0, text.size() - suffix.size());
        if (!name.starts_with("-")) name = "<" + name + ">";
        return "the following required argument was not provided: " + name;
    }
    return lower_first(std::move(text));
}

std::optional<std::uint64_t> CommandTree::parse_exp(const std::string& text) {
    std::string_view digits = text;
    // std::from_chars does not accept a plus sign, so one is dropped here: "+30" gives 30, while
    // "+" alone is refused as empty.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Only digits get this far, so what is refused here is overflow: 18446744073709551615 passes,
    // and one more does not.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::variant<Args, ParseExit> CommandTree::help_command(const CLI::App& help) const {
    // The walk starts at the help command's parent, so `help user create` and `user help create`
    // describe the same command.
    const CLI::App* target = help.get_parent();
    for (const std::string& name : values_.help_path) {
        const CLI::App* next = nullptr;
        // The filter makes the library list the defined subcommands instead of the entered ones.
        // Help commands are passed over, so `help help` is an unrecognized subcommand.
        for (const CLI::App* sub : target->get_subcommands([](const CLI::App*) { return true; }))
            if (sub->get_name() == name && sub->get_name() != "help") next = sub;
        if (next == nullptr) return usage_error(*target, "unrecognized subcommand '" + name + "'");
        target = next;
    }
    return ParseExit{0, help_of(*target), ""};
}

std::variant<Args, ParseExit> CommandTree::parse(const std::vector<std::string>& argv) {
    if (argv.size() <= 1) return ParseExit{2, "", help_of(root_)};
    // The library takes its words last first, and without the program name. The early return above
    // ensures there is an element for `rend() - 1` to leave out.
    std::vector<std::string> reversed(argv.rbegin(), argv.rend() - 1);
    try {
        root_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // This handler and the next must precede the one for ParseError, which is the base class
        // of both exceptions.
        return ParseExit{0, help_of(deepest()), ""};
    } catch (const CLI::RequiredError& e) {
        return usage_error(deepest(), required_message(e.what()));
    } catch (const CLI::ParseError& e) {
        return usage_error(deepest(), lower_first(e.what()));
    }

    const CLI::App& chosen = deepest();
    if (auto given = switch_with_value(argv)) return usage_error(chosen, *given);
    // Extras are collected rather than thrown so that the message names the first one as typed.
    for (const CLI::App* app = &root_;; app = app->get_subcommands().front()) {
        // Levels are searched from the root inwards, so an extra left at the root is reported
        // before one left deeper, though the usage line shown is the innermost command's.
        for (const std::string& extra : app->remaining()) {
            if (extra == "--") continue;  // the parser keeps the end-of-options mark among extras
            return usage_error(chosen, "unexpected argument '" + extra + "' found");
        }
        if (app->get_subcommands().empty()) break;
    }
    // Comes after the checks above, so a stray argument is reported even on a help command.
    for (const CLI::App* help : help_commands_)
        if (&chosen == help) return help_command(chosen);
    if (&chosen == &root_) return usage_error(root_, "a subcommand is required");
    for (const CLI::App* group : groups_)
        if (&chosen == group) return ParseExit{2, "", help_of(chosen)};

    for (auto& [app, build] : leaves_) {
        if (app != &chosen) continue;
        // The copy already carries the config, silent and json values, whichever command was
        // chosen; only the command is still to be set.
        Args args = values_.args;
        args.command = build(values_);
        if (app == issue_token_ && values_.exp) {
            auto days = parse_exp(*values_.exp);
            if (!days)
                return usage_error(chosen, "invalid value '" + *values_.exp +
                                               "' for '--exp <EXP>': expected a whole number of days from 0 to "
                                               "18446744073709551615");
            // std::get cannot throw here, as the builder stored for issue_token_ returns an
            // IssueAppTokenCommand.
            std::get<IssueAppTokenCommand>(args.command).exp = days;
        }
        return args;
    }
    return usage_error(chosen, "a subcommand is required");
}

// The name the help and usage texts show: "/usr/bin/tool" gives "tool", a word without a slash is
// kept, and a missing or empty one falls back to a fixed name.
std::string program_name(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return "admin-cli";
    const std::string& path = argv.front();
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The tree is built anew for each call, so no value from one parse can reach the next.
std::variant<Args, ParseExit> parse_command_line(const std::vector<std::string>& argv) {
    CommandTree tree{program_name(argv)};
    return tree.parse(argv);
}

}  // namespace admin_cli
