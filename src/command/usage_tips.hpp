#pragma once
// The one-line tips that follow a usage error when its correction is plain: the command word
// the operator probably meant, or the command line with the root options put first.

#include "command/argument_scan.hpp"
#include "command/command_table.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// "a similar subcommand exists: 'user'" for a word within two edits of a subcommand of
// `group` (the parser's `help` included); the nearest, the first listed on a tie.
std::optional<std::string> similar_subcommand_tip(const CommandEntry& group, std::string_view word);

// `argv` with the root options that follow the command word moved in front of it, in their
// order; the same words when none does.
std::vector<std::string> root_options_first(const std::vector<std::string>& argv, const ArgumentScan& scan);

// The words as a shell command line: each quoted only when the shell would read it otherwise.
std::string shell_command_line(const std::vector<std::string>& words);

// Puts "  tip: <tip>" between the "error: " line of a usage error and its usage line, the tip
// in its terminal-safe form.
void add_usage_tip(std::string& usage_error, std::string_view tip);

}  // namespace admin_cli
