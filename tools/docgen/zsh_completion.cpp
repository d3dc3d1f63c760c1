#include "generated_text.hpp"

#include "command/command_table.hpp"

namespace admin_cli::docgen {
namespace {

// Text inside a single-quoted _arguments entry: quotes closed and reopened, brackets and colons escaped.
std::string zsh_quoted(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += std::string{"\\"} + c;
        else
            out += c;
    }
    return out;
}

enum class Place { OptionValue, Operand };

// The action that offers a value of `kind`: file names, the gateway's names, or nothing.
std::string value_action(OperandKind kind, Place place = Place::OptionValue) {
    if (kind == OperandKind::File) return "_files";
    const std::string_view list = name_list_of(kind);
    if (list.empty()) return " ";
    return "__admin_cli_names " + std::string{list} + (place == Place::Operand ? " operand" : "");
}

std::string function_name(const CommandEntry& command) {
    std::string name = "_admin-cli";
    if (!command.path.empty()) name += '_';
    for (char c : command.path) name += c == ' ' ? '_' : c;
    return name;
}

// The action for a value from a fixed list of words; a comma-separated list for --columns.
std::string words_action(const CommandEntry& command, const OptionEntry& option) {
    std::string words;
    for (const std::string& word : value_words(command, option)) words += (words.empty() ? "" : " ") + word;
    if (takes_word_list(option)) return "_values -s , " + zsh_quoted(option.value_name) + " " + words;
    return "(" + words + ")";
}

std::string option_argument(const CommandEntry& command, const OptionEntry& option) {
    const std::vector<std::string> words = option_words(option);
    const bool takes_value = option.arity != Arity::Switch;
    std::string exclusion = "(";
    for (const std::string& word : words) exclusion += (exclusion.size() > 1 ? " " : "") + word;
    for (const std::string_view excluded : excluded_by(option)) exclusion += " --" + std::string{excluded};
    exclusion += ")";
    if (option.arity == Arity::Repeated) exclusion = "*";
    std::string forms;
    for (const std::string& word : words) {
        std::string form = word;
        if (takes_value) form += word.starts_with("--") ? "=" : "+";
        forms += (forms.empty() ? "" : ",") + form;
    }
    std::string out = "'" + exclusion + "'";
    out += words.size() > 1 ? "{" + forms + "}" : forms;
    out += "'[" + zsh_quoted(option.summary) + "]";
    if (takes_value) {
        out += ":" + zsh_quoted(option.value_name) + ":";
        out += value_words(command, option).empty() ? value_action(option.kind) : words_action(command, option);
    }
    return out + "'";
}

std::string function_for(const CommandView& view) {
    const CommandEntry& command = *view.entry;
    std::string out = function_name(command) + "() {\n";
    if (view.is_group()) out += "    local curcontext=\"$curcontext\" state line\n";
    out += std::string{"    _arguments "} + (view.is_group() ? "-C " : "") + "-s -S \\\n";
    for (const OptionEntry& option : command.options) out += "        " + option_argument(command, option) + " \\\n";
    out += "        '(- *)'{-h,--help}'[Print help]'";
    // An argument that an option can stand in for is optional ("::").
    for (const PositionalEntry& positional : command.positionals)
        out += " \\\n        '" +
               std::string{positional.repeated                                 ? "*:"
                           : positional.unless.empty() && !positional.optional ? ":"
                                                                               : "::"} +
               zsh_quoted(positional.value_name) + ":" + value_action(positional.kind, Place::Operand) + "'";
    if (!view.is_group()) return out + "\n}\n\n";

    out += " \\\n        ':command:->command' \\\n        '*::arg:->args'\n";
    out += "    case $state in\n        command)\n            local -a commands=(\n";
    for (const CommandEntry* child : children_of(command))
        out += "                '" + zsh_quoted(command_name(*child)) + ":" + zsh_quoted(child->summary) + "'\n";
    out += "                'help:" + zsh_quoted(kHelpCommandText) + "'\n";
    out += "            )\n            _describe -t commands command commands ;;\n";
    out += "        args)\n            case $words[1] in\n";
    out += "                help) __admin_cli_help '" + std::string{command.path} + "' ;;\n";
    for (const CommandEntry* child : children_of(command))
        out += "                " + std::string{command_name(*child)} + ") " + function_name(*child) + " ;;\n";
    out += "            esac ;;\n    esac\n}\n\n";
    return out;
}

// After `help`, the words name a command: offers the subcommands of the one they reach.
std::string help_function() {
    std::string out = R"(__admin_cli_help() {
    local command_path=$1 word  # not `path`, which zsh ties to PATH
    for word in ${words[2,CURRENT-1]}; do command_path=${command_path:+$command_path }$word; done
    local -a commands
    case $command_path in
)";
    for (const CommandView& view : command_views()) {
        if (!view.is_group()) continue;
        out += "        '" + std::string{view.entry->path} + "') commands=(";
        for (const CommandEntry* child : children_of(*view.entry))
            out += "'" + zsh_quoted(command_name(*child)) + ":" + zsh_quoted(child->summary) + "' ";
        out += ") ;;\n";
    }
    return out + R"(    esac
    _describe -t commands command commands
}

)";
}

// Offers the names of one list the gateway knows (groups, users, hosts). The program asks the
// gateway with the configuration the line names (a -c before the command word); on any
// failure, or without a key file, it prints nothing, and nothing is offered.
// _arguments puts its own compadd options before the list word. As a positional argument (a
// last word "operand"), a name starting with '-' would be read as an option: "-- " goes before
// it unless the line has one already.
std::string names_function() {
    return R"zsh(__admin_cli_names() {
    local operand=
    [[ ${@[-1]} == operand ]] && operand=1 && set -- "${@[1,-2]}"
    local list=${@[-1]}
    local -a line_words names
    line_words=(${(Q)${(z)LBUFFER}})
    [[ $LBUFFER == *[[:space:]] ]] || shift -p line_words
    shift line_words
    line_words=("${(@)line_words/#\~\//$HOME/}")
    names=(${(f)"$(command admin-cli )zsh" +
           std::string{kCompleteNamesWord} + R"zsh( $list "${line_words[@]}" 2>/dev/null)"})
    if [[ -n $operand ]] && (( ! ${line_words[(I)--]} )); then
        local -a dashed=(${(M)names:#-*})
        names=(${names:#-*})
        (( $#dashed )) && compadd "${@[1,-2]}" -P '-- ' -a dashed
    fi
    compadd "${@[1,-2]}" -a names
}

)zsh";
}

}  // namespace

std::string zsh_completion() {
    std::string out =
        "#compdef admin-cli\n# zsh completion for admin-cli, generated from the program's command table.\n\n";
    out += names_function() + help_function();
    for (const CommandView& view : command_views()) out += function_for(view);
    return out + "_admin-cli \"$@\"\n";
}

}  // namespace admin_cli::docgen
