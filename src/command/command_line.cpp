#include "command/command_line.hpp"

#include "command/argument_scan.hpp"
#include "command/command_table.hpp"
#include "command/help_formatter.hpp"
#include "command/usage_tips.hpp"
#include "core/ascii.hpp"
#include "core/terminal_text.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace admin_cli {
namespace {

// The usage message for a value outside the option's choices, or none when it is one of them.
std::optional<std::string> refused_choice(const OptionEntry& option, std::string_view value) {
    if (option.choices.empty()) return std::nullopt;
    const auto accepted = [&](std::string_view item) {
        return std::ranges::find(option.choices, item) != option.choices.end();
    };
    std::string_view rest = value;
    bool all = true;
    for (;;) {
        const auto comma = option.comma_list ? rest.find(',') : std::string_view::npos;
        all = all && accepted(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (all) return std::nullopt;
    std::string expected;
    for (const std::string_view choice : option.choices)
        expected += (expected.empty() ? "" : ", ") + std::string{choice};
    return "invalid value '" + std::string{value} + "' for '--" + std::string{option.long_name} + " <" +
           std::string{option.value_name} + ">': expected " +
           (option.comma_list ? "a comma-separated list of " : "one of ") + expected;
}

std::string names_of(const OptionEntry& option) {
    std::string names;
    if (option.short_name != '\0') names = std::string{"-"} + option.short_name + ",";
    return names + "--" + std::string{option.long_name};
}

std::string format_names() {
    std::string names;
    for (const std::string_view name : kOutputFormatNames) names += (names.empty() ? "" : ", ") + std::string{name};
    return names;
}

std::string fitting_formats(const CommandEntry& command) {
    std::string names;
    for (const std::string_view name : kOutputFormatNames)
        if (fits_output(command, *parse_output_format(name))) names += (names.empty() ? "" : ", ") + std::string{name};
    return names;
}

// One command of the table as the parser knows it.
struct ParserCommand {
    const CommandEntry* entry = nullptr;
    CLI::App* app = nullptr;
    bool name_only = false;                 // listed by its group, but without arguments or options
    std::vector<CLI::Option*> positionals;  // parallel to entry->positionals
    std::vector<CLI::Option*> options;      // parallel to entry->options
};

bool is_within(const CommandEntry* command, const CommandEntry* outer) {
    for (; command != nullptr; command = parent_of(*command))
        if (command == outer) return true;
    return false;
}

// The command tree, configured from the command table. Building every command costs more than
// the rest of a short run, so a tree made for `entered` builds in full only that command and
// the groups above it; their other subcommands get only a name, which is all help and the
// parser need of a command that is not entered. A null `entered` builds everything.
class CommandTree {
  public:
    CommandTree(std::string program, const CommandEntry* entered, ArgsCheck check)
        : root_("", std::move(program)), check_(check) {
        root_.formatter(std::make_shared<HelpFormatter>());
        root_.set_help_flag("-h,--help", std::string{kHelpOptionText});
        root_.require_subcommand(0, 1);
        root_.allow_extras();

        const auto table = command_table();
        commands_.reserve(table.size());
        for (const CommandEntry& entry : table) {
            const CommandEntry* parent = parent_of(entry);
            if (entered == nullptr || is_within(entered, &entry)) {
                commands_.push_back(add_command(entry));
            } else if (is_within(entered, parent)) {
                commands_.push_back(add_name_only(entry));
            }
        }
        // The parser's own `help` comes last in each group's list.
        for (const ParserCommand& command : commands_)
            if (command.entry->build == nullptr && !command.name_only)
                help_commands_.push_back(add_help_command(*command.app));
    }

    // True when the parse went into a command built by name only: the words were read
    // differently from what the scan expected, and only a full tree can parse them right.
    bool entered_name_only() const {
        for (const CLI::App* app = &root_;; app = app->get_subcommands().front()) {
            const ParserCommand* command = find(*app);
            if (command != nullptr && command->name_only) return true;
            if (app->get_subcommands().empty()) return false;
        }
    }

    std::variant<Args, ParseExit> parse(const std::vector<std::string>& argv, const ArgumentScan& scan);

  private:
    ParserCommand add_name_only(const CommandEntry& entry) {
        CLI::App* parent = find(*parent_of(entry)).app;
        return {&entry, parent->add_subcommand(std::string{command_name(entry)}), true, {}, {}};
    }

    ParserCommand add_command(const CommandEntry& entry) {
        ParserCommand command{&entry, &root_, false, {}, {}};
        if (const CommandEntry* parent = parent_of(entry)) {
            command.app = find(*parent).app->add_subcommand(std::string{command_name(entry)});
            command.app->set_help_flag("-h,--help", std::string{kHelpOptionText});
        }
        for (const PositionalEntry& positional : entry.positionals) {
            const std::string name{positional.value_name};
            CLI::Option* added = command.app->add_option(name)->type_name(name);
            if (positional.unless.empty() && !positional.optional) added->required();
            if (positional.repeated) added->expected(1, CLI::detail::expected_max_vector_size)->allow_extra_args();
            command.positionals.push_back(added);
        }
        for (const OptionEntry& option : entry.options) command.options.push_back(add_option(*command.app, option));
        return command;
    }

    static CLI::Option* add_option(CLI::App& app, const OptionEntry& entry) {
        const std::string help{entry.help};
        // Switches refuse a value; see ArgumentScan for the "--name=value" form.
        if (entry.arity == Arity::Switch) return app.add_flag(names_of(entry), help)->disable_flag_override();
        CLI::Option* option = app.add_option(names_of(entry), help)->type_name(std::string{entry.value_name});
        if (entry.required) option->required();
        if (!entry.default_value.empty()) option->default_str(std::string{entry.default_value});
        // One host name per occurrence: never split, never several words.
        if (entry.arity == Arity::Repeated)
            option->expected(1)->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        return option;
    }

    CLI::App* add_help_command(CLI::App& parent) {
        CLI::App* help = parent.add_subcommand(std::string{kHelpCommandName}, std::string{kHelpCommandText});
        help->set_help_flag();
        help->add_option("COMMAND", help_path_)->type_name("COMMAND")->expected(0, -1);
        return help;
    }

    const ParserCommand& find(const CommandEntry& entry) const {
        for (const ParserCommand& command : commands_)
            if (command.entry == &entry) return command;
        return commands_.front();
    }

    const ParserCommand* find(const CLI::App& app) const {
        for (const ParserCommand& command : commands_)
            if (command.app == &app) return &command;
        return nullptr;
    }

    // The innermost command the parser entered: its usage line goes with an error.
    const CLI::App& deepest() const {
        const CLI::App* app = &root_;
        for (;;) {
            auto chosen = app->get_subcommands();
            if (chosen.empty()) return *app;
            app = chosen.front();
        }
    }

    ParseExit usage_error(const CLI::App& app, const std::string& message,
                          const std::optional<std::string>& tip = std::nullopt) const {
        // Messages quote the words as typed, which scripts may take from the gateway.
        ParseExit exit{2, "",
                       "error: " + terminal_safe_text(message) + "\n\n" + usage_line(app) +
                           "\n\nFor more information, try '--help'.\n"};
        if (tip) add_usage_tip(exit.err, *tip);
        return exit;
    }

    // For a word that stands where `app` expects one of its subcommands.
    std::optional<std::string> subcommand_tip(const CLI::App& app, std::string_view word) const {
        const ParserCommand* command = find(app);
        if (command == nullptr || command->entry->build != nullptr || word.starts_with("-")) return std::nullopt;
        return similar_subcommand_tip(*command->entry, word);
    }

    static std::string help_of(const CLI::App& app) {
        return HelpFormatter{}.make_help(&app, "", CLI::AppFormatMode::Normal);
    }

    std::variant<Args, ParseExit> help_command(const CLI::App& help) const;
    std::variant<CommandValues, ParseExit> values_of(const ParserCommand& command) const;
    std::variant<Args, ParseExit> command_args(const ParserCommand& command) const;

    CLI::App root_;
    ArgsCheck check_ = nullptr;
    std::vector<ParserCommand> commands_;
    std::vector<CLI::App*> help_commands_;
    std::vector<std::string> help_path_;
};

// The parser goes on with the rest of a cluster of switches as a word of its own; a message
// names the word that was typed.
std::string typed_word(const ArgumentScan& scan, const std::string& word) {
    for (const auto& [rest, typed] : scan.cluster_rests)
        if (rest == word) return typed;
    return word;
}

// The parser's messages start with a capital; ours follow "error: " in lower case.
std::string lower_first(std::string text) {
    if (text.size() > 1 && is_ascii_upper(text[0]) && is_ascii_lower(text[1])) text[0] = ascii_lower(text[0]);
    return text;
}

// The parser says "USER is required" or "--user is required".
std::string required_message(std::string text) {
    const std::string suffix = " is required";
    if (text.size() > suffix.size() && text.ends_with(suffix)) {
        std::string name = text.substr(0, text.size() - suffix.size());
        if (!name.starts_with("-")) name = "<" + name + ">";
        return "the following required argument was not provided: " + name;
    }
    return lower_first(std::move(text));
}

std::variant<Args, ParseExit> CommandTree::help_command(const CLI::App& help) const {
    const CLI::App* target = help.get_parent();
    for (const std::string& name : help_path_) {
        // `help help` is asked by someone looking for help: it answers like `help`.
        if (name == kHelpCommandName) continue;
        const CLI::App* next = nullptr;
        for (const CLI::App* sub : target->get_subcommands([](const CLI::App*) { return true; }))
            if (sub->get_name() == name && sub->get_name() != kHelpCommandName) next = sub;
        if (next == nullptr)
            return usage_error(*target, "unrecognized subcommand '" + name + "'", subcommand_tip(*target, name));
        target = next;
    }
    return ParseExit{0, help_of(*target), ""};
}

std::variant<CommandValues, ParseExit> CommandTree::values_of(const ParserCommand& command) const {
    const CommandEntry& entry = *command.entry;
    CommandValues values;
    for (std::size_t i = 0; i < entry.positionals.size(); ++i)
        if (command.positionals[i]->count() > 0)
            values.set(entry.positionals[i].value_name, command.positionals[i]->results());
    for (std::size_t i = 0; i < entry.options.size(); ++i) {
        const OptionEntry& option = entry.options[i];
        if (command.options[i]->count() == 0) continue;
        const std::vector<std::string>& given = command.options[i]->results();
        const auto invalid = [&](const std::string& expected) {
            return usage_error(*command.app, "invalid value '" + given.front() + "' for '--" +
                                                 std::string{option.long_name} + " <" + std::string{option.value_name} +
                                                 ">': expected " + expected);
        };
        if (option.kind == OperandKind::Days && !parse_days(given.front()))
            return invalid("a whole number of days from 0 to 18446744073709551615");
        if (option.kind == OperandKind::Parallelism && !parse_parallelism(given.front()))
            return invalid("a whole number from 1 to " + std::to_string(kMaxParallelism));
        if (auto refused = refused_choice(option, given.front())) return usage_error(*command.app, *refused);
        if (option.kind == OperandKind::Format && !parse_output_format(given.front()))
            return invalid("one of " + format_names());
        // A switch is recorded with no values; present means true.
        values.set(option.long_name, option.arity == Arity::Switch ? std::vector<std::string>{} : given);
    }
    for (const OptionEntry& option : entry.options)
        for (const std::string_view excluded : excluded_by(option))
            if (values.flag(option.long_name) && values.flag(excluded))
                return usage_error(*command.app, "the argument '--" + std::string{option.long_name} +
                                                     "' cannot be used with '--" + std::string{excluded} + "'");
    for (const PositionalEntry& positional : entry.positionals) {
        if (positional.unless.empty()) continue;
        const OptionEntry* instead = nullptr;
        for (const OptionEntry& option : entry.options)
            if (option.long_name == positional.unless) instead = &option;
        const std::string instead_words =
            "--" + std::string{positional.unless} +
            (instead == nullptr || instead->value_name.empty() ? "" : " <" + std::string{instead->value_name} + ">");
        const std::string name = "<" + std::string{positional.value_name} + ">";
        const bool given = values.flag(positional.value_name);
        if (given && values.flag(positional.unless))
            return usage_error(*command.app, "the argument '" + instead_words + "' cannot be used with '" + name + "'");
        if (!given && !values.flag(positional.unless))
            return usage_error(*command.app, "the following required argument was not provided: " + name + " (or '" +
                                                 instead_words + "')");
    }
    return values;
}

std::variant<Args, ParseExit> CommandTree::command_args(const ParserCommand& command) const {
    auto root = values_of(commands_.front());
    if (auto* exit = std::get_if<ParseExit>(&root)) return std::move(*exit);
    auto own = values_of(command);
    if (auto* exit = std::get_if<ParseExit>(&own)) return std::move(*exit);
    const CommandValues& root_values = std::get<CommandValues>(root);
    Args args;
    if (root_values.flag("config")) args.config = root_values.text("config");
    args.config_given = root_values.flag("config");
    if (root_values.flag("context")) args.context = root_values.text("context");
    args.all_contexts = root_values.flag("all-contexts");
    args.yes = std::get<CommandValues>(own).flag("yes");
    args.silent = root_values.flag("silent");
    args.json = root_values.flag("json");
    if (root_values.flag("output")) {
        const OutputFormat format = *parse_output_format(root_values.text("output"));
        // -j is -o json; another format with it would leave the choice unclear.
        if (args.json && format != OutputFormat::Json)
            return usage_error(root_, "the argument '--json' cannot be used with '--output " +
                                          std::string{output_format_name(format)} + "'");
        if (format == OutputFormat::Json) {
            args.json = true;
        } else {
            args.output = format;
        }
    }
    if (!fits_output(*command.entry, output_format(args)))
        return usage_error(*command.app, "the output format '" + std::string{output_format_name(args.output)} +
                                             "' does not fit '" + std::string{command.entry->path} + "'; it writes " +
                                             fitting_formats(*command.entry));
    args.command = command.entry->build(std::get<CommandValues>(own));
    if (check_ != nullptr)
        if (auto problem = check_(args)) return usage_error(*command.app, *problem);
    return args;
}

std::variant<Args, ParseExit> CommandTree::parse(const std::vector<std::string>& argv, const ArgumentScan& scan) {
    if (argv.size() <= 1) return ParseExit{2, "", help_of(root_)};
    std::vector<std::string> reversed(scan.words.rbegin(), scan.words.rend() - 1);
    try {
        root_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return ParseExit{0, help_of(deepest()), ""};
    } catch (const CLI::RequiredError& e) {
        return usage_error(deepest(), required_message(e.what()));
    } catch (const CLI::ParseError& e) {
        // The parser refuses some values given to a switch ("--json=yes") in words of its own.
        if (scan.switch_value) return usage_error(deepest(), *scan.switch_value);
        // An option given twice is the fault of the command that owns it, not of the last one entered.
        const CLI::App* owner =
            scan.repeated_option_owner != nullptr ? find(*scan.repeated_option_owner).app : &deepest();
        return usage_error(*owner, lower_first(e.what()));
    }

    const CLI::App& chosen = deepest();
    if (scan.switch_value) return usage_error(chosen, *scan.switch_value);
    // Extras are collected rather than thrown so that the message names the first one as typed.
    for (const CLI::App* app = &root_;; app = app->get_subcommands().front()) {
        for (const std::string& extra : app->remaining()) {
            if (extra == "--") continue;  // the parser keeps the end-of-options mark among extras
            const std::optional<std::string> tip =
                app->get_subcommands().empty() ? subcommand_tip(*app, extra) : std::nullopt;
            return usage_error(chosen, "unexpected argument '" + typed_word(scan, extra) + "' found", tip);
        }
        if (app->get_subcommands().empty()) break;
    }
    for (const CLI::App* help : help_commands_)
        if (&chosen == help) return help_command(chosen);
    if (&chosen == &root_) return usage_error(root_, "a subcommand is required");
    const ParserCommand* command = find(chosen);
    if (command == nullptr || command->entry->build == nullptr) return ParseExit{2, "", help_of(chosen)};
    return command_args(*command);
}

// As usage lines and help show it.
std::string program_name(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return "admin-cli";
    const std::string& path = argv.front();
    const auto slash = path.find_last_of('/');
    return terminal_safe_text(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::variant<Args, ParseExit> parse_scanned(const std::vector<std::string>& argv, const ArgumentScan& scan,
                                            ArgsCheck check) {
    if (scan.entered != nullptr) {
        CommandTree partial{program_name(argv), scan.entered, check};
        auto result = partial.parse(argv, scan);
        if (!partial.entered_name_only()) return result;
    }
    return CommandTree{program_name(argv), nullptr, check}.parse(argv, scan);
}

// A usage error whose words parse once the root options are moved before the command word
// shows that command line, which can be pasted as it is.
void tip_root_options_first(const std::vector<std::string>& argv, const ArgumentScan& scan, ArgsCheck check,
                            ParseExit& exit) {
    if (scan.misplaced_root_words.empty()) return;
    // A word shown escaped would be another word once pasted: no tip is better than a wrong one.
    if (!std::ranges::all_of(argv.begin() + 1, argv.end(), is_terminal_safe)) return;
    std::vector<std::string> corrected = root_options_first(argv, scan);
    auto reparsed = parse_scanned(corrected, scan_arguments(corrected), check);
    const auto* failed = std::get_if<ParseExit>(&reparsed);
    if (failed != nullptr && failed->status != 0) return;
    corrected.front() = program_name(argv);
    add_usage_tip(exit.err, "root options go before the command word: " + shell_command_line(corrected));
}

}  // namespace

std::variant<Args, ParseExit> parse_command_line(const std::vector<std::string>& argv, ArgsCheck check) {
    const ArgumentScan scan = scan_arguments(argv);
    auto result = parse_scanned(argv, scan, check);
    if (auto* exit = std::get_if<ParseExit>(&result); exit != nullptr && exit->status == 2)
        tip_root_options_first(argv, scan, check, *exit);
    return result;
}

}  // namespace admin_cli
