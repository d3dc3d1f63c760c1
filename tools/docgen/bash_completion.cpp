/*
 * Builds the bash completion script as one string: fixed shell text with fragments made from the
 * command table spliced in. The helpers turn the table into quoted "PATH:WORD" case patterns and
 * whole case branches, and bash_completion collects the rest per command. At completion time the
 * script walks the typed words to find the command, checks whether the word before the cursor is
 * an option awaiting a value, and otherwise offers options, subcommands or arguments. Bash runs
 * the first branch that matches, so the order of the spliced branches matters.
 */
#include "generated_text.hpp"

#include "command/command_table.hpp"

namespace admin_cli::docgen {
namespace {

// The script splits these lists on whitespace, so a word must not contain a space itself. {"-c",
// "--config"} gives "-c --config".
std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

// The double quotes make bash compare path and word literally, and let the spaces of a nested
// command's path stand inside a case pattern. The root's path is empty, which gives patterns such
// as ":--config". Nothing is escaped, so neither part may contain a double quote, a dollar sign, a
// backquote or a backslash.
std::string pattern(std::string_view path, std::string_view word) {
    return "\"" + std::string{path} + ":" + std::string{word} + "\"";
}

std::string alternatives(const std::vector<std::string>& patterns) {
    std::string out;
    for (const std::string& p : patterns) out += (out.empty() ? "" : "|") + p;
    // A case branch with no pattern is a syntax error, so an empty list becomes the quoted empty
    // string. That never matches, since the text it is compared with has at least the ':' between
    // path and word.
    return out.empty() ? "\"\"" : out;
}

// case patterns "PATH:WORD" for every option of every command whose value is accepted by `wanted`
template <class Predicate>
std::string value_patterns(Predicate wanted) {
    std::vector<std::string> patterns;
    for (const CommandEntry& command : command_table())
        for (const OptionEntry& option : command.options) {
            if (option.arity == Arity::Switch || !wanted(option.kind)) continue;
            for (const std::string& word : option_words(option)) patterns.push_back(pattern(command.path, word));
        }
    return alternatives(patterns);
}

// One case branch per kind of name the gateway knows, for options whose value is such a name.
std::string name_value_cases() {
    std::string out;
    for (const OperandKind kind : {OperandKind::Group, OperandKind::User, OperandKind::AppHost, OperandKind::Context}) {
        const std::string patterns = value_patterns([kind](OperandKind k) { return k == kind; });
        // This is what alternatives() returns for an empty list: no option takes names of this
        // kind, so no branch is needed.
        if (patterns == "\"\"") continue;
        // No second argument is passed: the word is an option's value here, so __admin_cli_names
        // must not put "-- " before a name starting with '-'.
        out += "            " + patterns + ")\n                __admin_cli_names " + std::string{name_list_of(kind)} +
               "\n                return ;;\n";
    }
    return out;
}

// One case branch per option whose values are a fixed list of words (formats, field names).
std::string word_value_cases() {
    std::string out;
    for (const CommandEntry& command : command_table())
        for (const OptionEntry& option : command.options) {
            // Field names are looked up by command path, so the words can differ between commands
            // and each option gets a branch of its own.
            const std::vector<std::string> words = value_words(command, option);
            if (words.empty()) continue;
            std::vector<std::string> patterns;
            for (const std::string& word : option_words(option)) patterns.push_back(pattern(command.path, word));
            // With "list" as $2 the script completes only the part after the last comma: for "a,b"
            // it keeps the prefix "a," and matches the words against "b".
            out += "            " + alternatives(patterns) + ")\n                __admin_cli_words \"" + join(words) +
                   "\"" + (takes_word_list(option) ? " list" : "") + "\n                return ;;\n";
        }
    return out;
}

// The list word of each positional argument: "files" for a file path, "-" where nothing is offered;
// "users+" for one that takes any number of words.
std::string positional_lists(const CommandEntry& command) {
    // The script indexes this list with the count of arguments already given, so each positional
    // needs one entry. Without the "-" an empty entry would vanish when bash splits the string: a
    // plain name followed by a file must give "- files", so that a count of 1 selects "files".
    std::vector<std::string> lists;
    for (const PositionalEntry& positional : command.positionals) {
        const std::string_view list =
            positional.kind == OperandKind::File ? std::string_view{"files"} : name_list_of(positional.kind);
        // A trailing '+' marks the last argument as taking any number of words.
        lists.emplace_back(std::string{list.empty() ? "-" : list} + (positional.repeated ? "+" : ""));
    }
    return join(lists);
}

}  // namespace

std::string bash_completion() {
    // Both lists are keyed by the path reached before the word, which is the parent's. Entering
    // child "b" from path "a" matches "a:b" and makes the path "a b".
    std::vector<std::string> subcommand_patterns;
    std::vector<std::string> help_patterns;
    std::string levels;
    for (const CommandView& view : command_views()) {
        const CommandEntry& command = *view.entry;
        std::vector<std::string> children;
        for (const CommandEntry* child : children_of(command)) {
            children.emplace_back(command_name(*child));
            subcommand_patterns.push_back(pattern(command.path, command_name(*child)));
        }
        if (view.is_group()) help_patterns.push_back(pattern(command.path, kHelpCommandName));
        std::vector<std::string> options;
        for (const OptionEntry& option : command.options)
            for (const std::string& word : option_words(option)) options.push_back(word);
        options.insert(options.end(), {"-h", "--help"});
        // Each branch sets the four variables that the end of the script reads. group is "1" or
        // empty because it is tested with -n; for a group, positionals are not looked at.
        levels += "        \"" + std::string{command.path} + "\") options=\"" + join(options) + "\" commands=\"" +
                  join(children) + "\" group=" + (view.is_group() ? "1" : "\"\"") + " positionals=\"" +
                  positional_lists(command) + "\" ;;\n";
    }

    const auto is_file = [](OperandKind kind) { return kind == OperandKind::File; };
    // Accepts any kind. value_patterns already drops switches, so this selects the options that
    // take a value.
    const auto is_value = [](OperandKind) { return true; };
    // In the loop, value options come before subcommands and skip a word: if -c takes a value,
    // `admin-cli -c f cmd x` skips f, enters cmd and, if x is no subcommand, counts it as given=1.
    // In the test of $prev, the catch-all for value options comes last, as it would hide the file,
    // name and word branches. A trailing '+' lets the last list serve further arguments: with "-
    // users+" and given=3, lists[3] is empty, so "users" is used.
    return R"sh(# bash completion for admin-cli                                      -*- shell-script -*-
# Generated from the program's command table.

# Offers the names of one list the gateway knows (groups, users, hosts) that start with $cur,
# quoted so that the word reaches the program as the name. As a positional argument ($2 is
# "operand"), a name starting with '-' would be read as an option: "-- " goes before it unless
# the line has ended its options already. The program asks the gateway with the configuration
# the line names; on any failure, or without a key file, it prints nothing, and nothing is offered.
__admin_cli_names() {
    local name quoted line_words=("${words[@]:1:cword-1}")
    line_words=("${line_words[@]/#\~\//$HOME/}")
    local -a found
    mapfile -t found < <(command admin-cli )sh" +
           std::string{kCompleteNamesWord} + R"sh( "$1" "${line_words[@]}" 2>/dev/null)
    for name in "${found[@]}"; do
        [[ $name == "$cur"* ]] || continue
        printf -v quoted '%q' "$name"
        [[ $2 == operand && -z $ended && $name == -* ]] && quoted="-- $quoted"
        COMPREPLY+=("$quoted")
    done
}

# Offers the words in $1 that start with $cur; with $2 "list", after the last comma of a
# comma-separated value.
__admin_cli_words() {
    local prefix=""
    [[ $2 == list && $cur == *,* ]] && prefix=${cur%,*},
    mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$1" -- "${cur#"$prefix"}")
}

__admin_cli_files() {
    if declare -F _filedir >/dev/null 2>&1; then
        _filedir
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

_admin_cli() {
    local cur prev words cword split=false
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -s || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        # Readline splits "--name=value" at '='.
        if [[ $cur == = ]]; then
            cur=""
        elif [[ $prev == = ]]; then
            prev=${COMP_WORDS[COMP_CWORD - 2]}
        elif [[ $cur == --*=* ]]; then
            prev=${cur%%=*} cur=${cur#*=} split=true
        fi
    fi
    COMPREPLY=()

    # The command the words so far have entered, and how many of its positional arguments are
    # given; option values are not command words. After `help`, the words name a command.
    local path="" helping="" given=0 ended="" i
    for ((i = 1; i < cword; i++)); do
        if [[ -n $ended ]]; then
            ((given++))  # after "--", every word is a positional argument
            continue
        fi
        if [[ -n $helping ]]; then
            case "$path:${words[i]}" in
                )sh" +
           alternatives(subcommand_patterns) + R"sh() path="${path:+$path }${words[i]}" ;;
            esac
            continue
        fi
        case "$path:${words[i]}" in
            ?*:--) ended=1 ;;
            *:--*=*) ;;  # "--name=value": the value is in the word
            )sh" +
           value_patterns(is_value) + R"sh() ((i++)) ;;
            )sh" +
           alternatives(help_patterns) + R"sh() helping=1 ;;
            )sh" +
           alternatives(subcommand_patterns) + R"sh() path="${path:+$path }${words[i]}" given=0 ;;
            *:-*) ;;
            *) ((given++)) ;;
        esac
    done

    if [[ -z $helping ]]; then
        case "$path:$prev" in
            )sh" +
           value_patterns(is_file) + R"sh()
                __admin_cli_files
                return ;;
)sh" + name_value_cases() +
           word_value_cases() + "            " + value_patterns(is_value) +
           R"sh() return ;;  # a value shells cannot know
        esac
    fi
    $split && return

    local options="" commands="" group="" positionals=""
    case "$path" in
)sh" + levels +
           R"sh(        *) return ;;
    esac
    if [[ -n $helping ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    elif [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -n $group ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands help" -- "$cur")
    else
        local -a lists=($positionals)
        local list=${lists[given]}
        if [[ -z $list && ${#lists[@]} -gt 0 && ${lists[${#lists[@]}-1]} == *+ ]]; then
            list=${lists[${#lists[@]}-1]}
        fi
        list=${list%+}
        list=${list:--}
        if [[ $list == files ]]; then
            __admin_cli_files
        elif [[ $list != - ]]; then
            __admin_cli_names "$list" operand
        fi
    fi
} &&
    complete -F _admin_cli admin-cli

# ex: filetype=sh
)sh";
}

}  // namespace admin_cli::docgen
