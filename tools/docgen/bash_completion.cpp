#include "generated_text.hpp"

namespace admin_cli::docgen {
namespace {

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// case patterns "PATH:WORD" for every option of every command that takes a value of `kind`
std::string value_patterns(bool files) {
    std::string out;
    for (const CommandEntry& command : command_table())
        for (const OptionEntry& option : command.options) {
            if (option.arity == Arity::Switch || (option.kind == ValueKind::File) != files) continue;
            for (const std::string& word : option_words(option))
                out += (out.empty() ? "" : "|") + std::string{"\""} + std::string{command.path} + ":" + word + "\"";
        }
    return out.empty() ? "\"\"" : out;
}

}  // namespace

std::string bash_completion() {
    std::string subcommand_patterns;
    std::string levels;
    for (const CommandView& view : command_views()) {
        const CommandEntry& command = *view.entry;
        for (const std::string& name : view.subcommands)
            subcommand_patterns += (subcommand_patterns.empty() ? "" : "|") + std::string{"\""} +
                                   std::string{command.path} + ":" + name + "\"";
        std::vector<std::string> options;
        for (const OptionEntry& option : command.options)
            for (const std::string& word : option_words(option)) options.push_back(word);
        options.insert(options.end(), {"-h", "--help"});
        levels += "        \"" + std::string{command.path} + "\") options=\"" + join(options) + "\" commands=\"" +
                  join(view.subcommands) + "\" ;;\n";
    }

    return R"(# bash completion for admin-cli                                      -*- shell-script -*-
# Generated from the program's command table.

_admin_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    COMPREPLY=()

    # The command the words so far have entered; option values are not command words.
    local path="" i
    for ((i = 1; i < cword; i++)); do
        case "$path:${words[i]}" in
            )" +
           value_patterns(true) + "|" + value_patterns(false) + R"() ((i++)) ;;
            )" +
           subcommand_patterns + R"() path="${path:+$path }${words[i]}" ;;
        esac
    done

    case "$path:$prev" in
        )" +
           value_patterns(true) + R"()
            if declare -F _filedir >/dev/null 2>&1; then
                _filedir
            else
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            fi
            return ;;
        )" +
           value_patterns(false) + R"() return ;;  # a name: nothing to offer
    esac

    local options="" commands=""
    case "$path" in
)" + levels +
           R"(        *) return ;;  # inside help
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -n $commands ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
} &&
    complete -F _admin_cli admin-cli

# ex: filetype=sh
)";
}

}  // namespace admin_cli::docgen
