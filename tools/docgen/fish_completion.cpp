/*
 * Builds the fish completion script: fixed shell functions, then `complete` lines generated from
 * the command views. Each generated line carries a condition that calls one of those functions, so
 * it applies only when the typed words have reached its command. The same pass collects the quoted
 * "PATH:WORD" patterns by which __admin_cli_path recognises option values, subcommands and `help`.
 * That function prints the path reached and leaves the count of positional arguments in a global
 * variable, which the argument tests read afterwards.
 */
#include "generated_text.hpp"

#include "command/command_table.hpp"

namespace admin_cli::docgen {
namespace {

// A single-quoted fish word.
std::string fish_word(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // Inside single quotes fish treats only the quote and the backslash specially: it's
        // becomes 'it\'s'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The condition is a command line of its own, so words already quoted in it are quoted again: for
// the root, whose path is empty, __admin_cli_at '' becomes '__admin_cli_at \'\''.
std::string at(std::string_view condition) {
    return "complete -c admin-cli -n " + fish_word(condition);
}

std::string at(const CommandEntry& command) {
    return at("__admin_cli_at " + fish_word(command.path));
}

// Tells option values from positional arguments, because only for the latter does the script leave
// out names starting with '-'.
enum class Place { OptionValue, Operand };

// " -a '(__admin_cli_names LIST)'" for a value the gateway knows, else nothing.
std::string names_argument(OperandKind kind, Place place = Place::OptionValue) {
    const std::string_view list = name_list_of(kind);
    if (list.empty()) return "";
    const std::string operand = place == Place::Operand ? " operand" : "";
    // The quotes keep fish from running the parentheses while the script loads; the names are
    // fetched when completion is asked for.
    return " -a " + fish_word("(__admin_cli_names " + std::string{list} + operand + ")");
}

}  // namespace

std::string fish_completion() {
    std::string value_cases;
    std::string command_cases;
    std::string help_cases;
    std::string lines;
    for (const CommandView& view : command_views()) {
        const CommandEntry& command = *view.entry;
        for (const CommandEntry* child : children_of(command)) {
            command_cases += " " + fish_word(std::string{command.path} + ":" + std::string{command_name(*child)});
            lines += at(command) + " -a " + fish_word(command_name(*child)) + " -d " + fish_word(child->summary) + "\n";
        }
        if (view.is_group()) {
            help_cases += " " + fish_word(std::string{command.path} + ":help");
            lines += at(command) + " -a help -d " + fish_word(kHelpCommandText) + "\n";
            // After `help`, __admin_cli_path prints "help:" before the path, so the subcommands
            // need a second set of lines to be offered there.
            for (const CommandEntry* child : children_of(command))
                lines += at("__admin_cli_at " + fish_word("help:" + std::string{command.path})) + " -a " +
                         fish_word(command_name(*child)) + " -d " + fish_word(child->summary) + "\n";
        }
        for (const OptionEntry& option : command.options) {
            std::string line = at(command);
            if (option.short_name != '\0') line += std::string{" -s "} + option.short_name;
            line += " -l " + std::string{option.long_name};
            if (option.arity != Arity::Switch) {
                // The script turns file names off for the whole program, so a file value needs -F
                // to bring them back. -x requires a value and offers no files.
                line += option.kind == OperandKind::File ? " -r -F" : " -x" + names_argument(option.kind);
                if (const auto words = value_words(command, option); !words.empty()) {
                    std::string offered;
                    for (const std::string& word : words) offered += (offered.empty() ? "" : " ") + word;
                    // __fish_complete_list completes the part after the last comma and takes a
                    // command that prints one candidate per line, hence the string split.
                    line += takes_word_list(option)
                                ? " -a " + fish_word("(__fish_complete_list , \"string split ' ' '" + offered + "'\")")
                                : " -a " + fish_word(offered);
                }
                // Both spellings are registered so that the walk skips the next word as a value. A
                // joined --name=value matches neither and skips nothing.
                for (const std::string& word : option_words(option))
                    value_cases += " " + fish_word(std::string{command.path} + ":" + word);
            }
            lines += line + " -d " + fish_word(option.summary) + "\n";
        }
        // The script compares this index with the number of arguments given before the cursor. A
        // plain argument at index 1 is offered only when that count is 1, a repeated one for 1, 2,
        // 3 and on.
        for (std::size_t i = 0; i < command.positionals.size(); ++i) {
            const OperandKind kind = command.positionals[i].kind;
            const std::string offered = kind == OperandKind::File ? " -F" : names_argument(kind, Place::Operand);
            if (offered.empty()) continue;
            const char* test = command.positionals[i].repeated ? "__admin_cli_args_from " : "__admin_cli_arg ";
            lines += at(test + fish_word(command.path) + " " + std::to_string(i)) + offered + "\n";
        }
        lines += at(command) + " -s h -l help -d 'Print help'\n";
    }

    // fish takes the first matching case, so value options must stand before '*:-*', which passes
    // over options without skipping a word, and subcommands before '*', which counts a word as an
    // argument.
    return R"(# fish completion for admin-cli, generated from the program's command table.

# The command the words so far have entered; option values are not command words. After
# `help` the words name a command, and the path is marked "help:". Also counts the positional
# arguments given to the command, in __admin_cli_given.
function __admin_cli_path
    set -l words (commandline -opc)
    set -e words[1]
    set -l path ''
    set -l helping ''
    set -l skip 0
    set -g __admin_cli_given 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch "$path:$word"
            case)" +
           value_cases + R"(
                test -z "$helping"; and set skip 1
            case)" +
           command_cases + R"(
                set path (string trim -- "$path $word")
                set -g __admin_cli_given 0
            case)" +
           help_cases + R"(
                if test -z "$helping"
                    set helping 'help:'
                else
                    set -g __admin_cli_given (math $__admin_cli_given + 1)
                end
            case '*:-*'
            case '*'
                set -g __admin_cli_given (math $__admin_cli_given + 1)
        end
    end
    echo "$helping$path"
end

function __admin_cli_at
    test (__admin_cli_path) = "$argv[1]"
end

# True when the word being completed is positional argument number $argv[2] (from 0) of the
# command $argv[1].
function __admin_cli_arg
    __admin_cli_at $argv[1]; and test $__admin_cli_given -eq $argv[2]
    and not string match -q -- '-*' (commandline -ct)
end

# The same for an argument that takes any number of words, from number $argv[2] on.
function __admin_cli_args_from
    __admin_cli_at $argv[1]; and test $__admin_cli_given -ge $argv[2]
    and not string match -q -- '-*' (commandline -ct)
end

# The names of one list the gateway knows (groups, users, hosts). The program asks the gateway
# with the configuration the line names; on any failure, or without a key file, it prints
# nothing, and nothing is offered. fish inserts a leading '~' unescaped, which it would then
# expand to a home directory, so such names are left out; so are names starting with '-' as a
# positional argument ($argv[2] is "operand"), which the program would read as options.
function __admin_cli_names
    command -q admin-cli; or return
    set -l words (commandline -opc)
    set -e words[1]
    set -l left_out '^~'
    test "$argv[2]" = operand; and set left_out '^[~-]'
    command admin-cli )" +
           std::string{kCompleteNamesWord} + R"( $argv[1] $words 2>/dev/null | string match -rv -- $left_out
end

# Nothing is offered for plain names, and no file names by default.
complete -c admin-cli -f
)" + lines;
}

}  // namespace admin_cli::docgen
