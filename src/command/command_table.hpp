#pragma once
// Every command and option of the program, declared once. The parser, the help pages, the man
// page, the shell completions and the README's usage block are all made from this table.

#include "command/args.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace admin_cli {

// What a value is, for checking it and for what a shell may offer in its place.
enum class OperandKind {
    Name,         // any text, taken as typed; shells offer nothing
    File,         // a file path; shells offer file names
    Days,         // a decimal unsigned 64-bit number, one leading '+' allowed
    Parallelism,  // a decimal number from 1 to kMaxParallelism
    // Names the gateway knows: shells ask the program for them (see name_completion.hpp).
    Group,
    User,
    AppHost,
    Context,  // a context of the operator's settings file: shells ask the program for them
    Format,   // one of the output formats; shells offer their names
    // The fields of the records a list command prints; shells offer their names.
    Columns,    // "FIELD,FIELD,..."
    SortKey,    // "FIELD" or "-FIELD"
    Condition,  // "FIELD=VALUE" and the other comparisons
};

// The hidden command word through which the shell completions ask for the gateway's names:
//   admin-cli __complete groups|users|hosts [WORD...]
// No help, man page or usage block shows it.
inline constexpr std::string_view kCompleteNamesWord = "__complete";

// The list word of the hidden command for a kind of value, or empty when shells offer no names.
std::string_view name_list_of(OperandKind kind);

enum class Arity {
    Switch,    // no value; present means true
    One,       // exactly one value, given at most once
    Repeated,  // one value per occurrence, any number of occurrences
};

struct OptionEntry {
    char short_name = '\0';  // '\0': long form only
    std::string_view long_name;
    std::string_view value_name;  // empty for a switch
    Arity arity = Arity::Switch;
    bool required = false;
    std::string_view default_value;  // empty: none
    std::string_view help;           // the --help text; empty: none
    std::string_view summary;        // one line for the man page and completions
    OperandKind kind = OperandKind::Name;
    // Long names of options of the same command it cannot go with, separated by ','.
    std::string_view excludes;
    // The values it accepts (shells offer them); empty: any. With `comma_list`, the value is a
    // comma-separated list of them.
    std::span<const std::string_view> choices;
    bool comma_list = false;
};

struct PositionalEntry {
    std::string_view value_name;
    std::string_view summary;
    OperandKind kind = OperandKind::Name;
    // Long name of an option of the same command that stands in its place: with it, this
    // argument is neither needed nor allowed; without it, it is required. Empty: always required.
    std::string_view unless;
    bool optional = false;  // may be left out (only the last positional)
    bool repeated = false;  // takes one or more words (only the last positional)
};

// The values one parse gave to the chosen command, by option long name or positional value name.
class CommandValues {
  public:
    void set(std::string_view name, std::vector<std::string> values) { given_.emplace_back(name, std::move(values)); }

    std::string text(std::string_view name) const;
    bool flag(std::string_view name) const;
    std::vector<std::string> list(std::string_view name) const;
    // Only for values already checked as OperandKind::Days.
    std::optional<std::uint64_t> days(std::string_view name) const;
    // Only for values already checked as OperandKind::Parallelism; `fallback` when not given.
    std::size_t parallelism(std::string_view name, std::size_t fallback) const;

  private:
    const std::vector<std::string>* find(std::string_view name) const;
    std::vector<std::pair<std::string_view, std::vector<std::string>>> given_;
};

using BuildCommand = Command (*)(const CommandValues&);

struct CommandEntry {
    std::string_view path;  // the words after the program name; empty for the root
    std::string_view summary;
    // One line at the top of the command's own help page and under its entry in the man page;
    // empty for the commands whose help pages carry no description.
    std::string_view description;
    std::span<const PositionalEntry> positionals;
    std::span<const OptionEntry> options;
    BuildCommand build = nullptr;  // null: a group, which needs one of its subcommands
    // The output formats the command's result can be written in; empty: table and json.
    std::span<const OutputFormat> formats;
};

// Whether `-o format` fits `command`.
bool fits_output(const CommandEntry& command, OutputFormat format);

// Parents come before their children; siblings in the order help lists them. The root is first.
std::span<const CommandEntry> command_table();

// The parser's own subcommand, offered by the root and by every group.
inline constexpr std::string_view kHelpCommandName = "help";
inline constexpr std::string_view kHelpCommandText = "Print this message or the help of the given subcommand(s)";
inline constexpr std::string_view kHelpOptionText = "Print help";

// "user create" -> "create"; "" for the root.
std::string_view command_name(const CommandEntry& command);
// The group a command belongs to; null for the root.
const CommandEntry* parent_of(const CommandEntry& command);
// The commands directly below `command`, in table order.
std::vector<const CommandEntry*> children_of(const CommandEntry& command);

// The long names in `option.excludes`.
std::vector<std::string_view> excluded_by(const OptionEntry& option);

// A decimal unsigned 64-bit number with at most one leading '+'; nothing else.
std::optional<std::uint64_t> parse_days(std::string_view text);

// A number of requests in flight at once, from 1 to kMaxParallelism; nothing else.
std::optional<std::size_t> parse_parallelism(std::string_view text);

}  // namespace admin_cli
