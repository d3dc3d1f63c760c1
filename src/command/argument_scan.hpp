#pragma once
// A pass over the process arguments, before the parser sees them, for what the parser reads
// differently from this program: "--name=" with nothing after '=', a value given to a switch,
// and which command owns an option given twice.

#include "command/command_table.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace admin_cli {

struct ArgumentScan {
    // The arguments with each "--name=" of a value option split into "--name" and "", because
    // the parser would otherwise take the next word as the value.
    std::vector<std::string> words;
    // "unexpected value 'true' for '--json' found" for the first switch written "--name=value".
    std::optional<std::string> switch_value;
    // The command whose single-use option appears more than once; null when none does.
    const CommandEntry* repeated_option_owner = nullptr;
    // The innermost command the words enter, as the parser will see them; null when the words
    // use the parser's `help` command, which may name any command.
    const CommandEntry* entered = nullptr;
    // What the parser makes of a cluster of switches it cannot finish ("-s=1" leaves "-=1",
    // "-sx" leaves "-x"), and the word as typed, which is what a message should quote.
    std::vector<std::pair<std::string, std::string>> cluster_rests;
    // The index in `argv` of the first command word; 0 when there is none.
    std::size_t first_command_word = 0;
    // Indices in `argv` of root options (and their values) that follow the command word, in
    // a command that has no option of that name.
    std::vector<std::size_t> misplaced_root_words;
    // The root options given a value before the command word, by long name, in the order given.
    std::vector<std::pair<std::string_view, std::string>> root_values;
};

// `argv` includes the program name first; so does the result.
ArgumentScan scan_arguments(const std::vector<std::string>& argv);

// The value the root option `long_name` takes in `scan`: the last one given before the command
// word, or the table's default. For the shell completions, which read a line the parser may
// still refuse.
std::string root_option_value(const ArgumentScan& scan, std::string_view long_name);

}  // namespace admin_cli
