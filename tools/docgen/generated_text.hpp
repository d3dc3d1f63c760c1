#pragma once
// The files made from the command table at build time: the man page, the shell completions and
// the README's usage block. Each function returns a whole file.

#include "command/command_table.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace admin_cli::docgen {

// `sections`: the directory of the hand-written sections. Throws std::runtime_error when one is missing.
std::string man_page(const std::filesystem::path& sections);
std::string bash_completion();
std::string zsh_completion();
std::string fish_completion();
std::string usage_block();

// What the generators share about one command.
struct CommandView {
    const CommandEntry* entry;
    std::vector<std::string> subcommands;  // names, with the parser's `help` last for a group
    bool is_group() const { return entry->build == nullptr; }
};
std::vector<CommandView> command_views();

// "-c, --config" style names of an option as a shell sees them: "-c", "--config".
std::vector<std::string> option_words(const OptionEntry& option);

// The words a shell offers for the value of `option` of `command`, known when the files are
// made: the output formats, or the fields of the records a list command prints ("-login" too
// for a sort key). Empty for other values.
std::vector<std::string> value_words(const CommandEntry& command, const OptionEntry& option);
// True when the option's value is a comma-separated list of its value words.
bool takes_word_list(const OptionEntry& option);

}  // namespace admin_cli::docgen
