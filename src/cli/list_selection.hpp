#pragma once
// The list commands' and the reports' options (--columns, --sort-by, --where, --no-headers, --raw-cells) and -o
// turned into how the list is written, checked against the fields of the records it lists.

#include "command/args.hpp"
#include "output/present.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// The usage error's text when a list command names a field its records lack or writes a
// malformed condition; nothing when the command line is sound. Called by the parser.
std::optional<std::string> check_list_options(const Args& args);

// The output options of a command that writes records (the lists and the reports); none for
// any other command.
ListOptions* record_list_options(Args& args);

// For the list command or report at `command_path` ("user list"); `args` passed the check above.
ListPresentation list_presentation(const Args& args, std::string_view command_path);

// The names of the fields a list command's machine forms (csv, tsv, jsonl) write, in order:
// those of --columns, else every field; empty for a command that lists nothing.
std::vector<std::string_view> written_field_names(const Args& args);

// Whether cells need the spreadsheet prefix and the terminal-safe form for this run.
CellSafety cell_safety(const ListOptions& options);

}  // namespace admin_cli
