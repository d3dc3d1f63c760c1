#pragma once
// Appending to the journal file and reading it back. Several runs may append at once: each line
// goes out in one write to a file opened for appending, under an advisory lock, so lines never
// interleave.

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// Appends `line` (one whole line with its line feed) to the file at `path`, creating the file
// with mode 0600 and any missing directories with mode 0700. Fails with Io naming the path.
void append_journal_line(const std::string& path, std::string_view line);

// The lines of the file, without their line feeds; a last line without one (a run killed
// while writing) is left out. No file means no lines. Fails with Io for a file that cannot be read.
std::vector<std::string> read_journal_lines(const std::string& path);

// The default place: $XDG_STATE_HOME/admin-cli/journal.jsonl when that is absolute, else
// $HOME/.local/state/admin-cli/journal.jsonl; empty without either.
std::string default_journal_path(const char* xdg_state_home, const char* home);

}  // namespace admin_cli
