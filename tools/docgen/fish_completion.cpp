#include "generated_text.hpp"

namespace admin_cli::docgen {
namespace {

// A single-quoted fish word.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string at(const CommandEntry& command) {
    return "complete -c admin-cli -n " + quoted("__admin_cli_at " + std::string{quoted(command.path)});
}

}  // namespace

std::string fish_completion() {
    std::string value_cases;
    std::string command_cases;
    std::string lines;
    for (const CommandView& view : command_views()) {
        const CommandEntry& command = *view.entry;
        for (const CommandEntry* child : children_of(command)) {
            command_cases += " " + quoted(std::string{command.path} + ":" + std::string{command_name(*child)});
            lines += at(command) + " -a " + quoted(command_name(*child)) + " -d " + quoted(child->summary) + "\n";
        }
        if (view.is_group()) lines += at(command) + " -a help -d " + quoted(kHelpCommandText) + "\n";
        for (const OptionEntry& option : command.options) {
            std::string line = at(command);
            if (option.short_name != '\0') line += std::string{" -s "} + option.short_name;
            line += " -l " + std::string{option.long_name};
            if (option.arity != Arity::Switch) {
                line += option.kind == ValueKind::File ? " -r -F" : " -x";
                for (const std::string& word : option_words(option))
                    value_cases += " " + quoted(std::string{command.path} + ":" + word);
            }
            lines += line + " -d " + quoted(option.summary) + "\n";
        }
        lines += at(command) + " -s h -l help -d 'Print help'\n";
    }

    return R"(# fish completion for admin-cli, generated from the program's command table.

# The command the words so far have entered; option values are not command words.
function __admin_cli_path
    set -l words (commandline -opc)
    set -e words[1]
    set -l path ''
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch "$path:$word"
            case)" +
           value_cases + R"(
                set skip 1
            case)" +
           command_cases + R"(
                set path (string trim -- "$path $word")
        end
    end
    echo $path
end

function __admin_cli_at
    test (__admin_cli_path) = "$argv[1]"
end

# Names live on the gateway: nothing is offered for them, and no file names by default.
complete -c admin-cli -f
)" + lines;
}

}  // namespace admin_cli::docgen
