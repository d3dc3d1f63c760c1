#pragma once
// The question an apply asks before it changes anything, on the controlling terminal only, so
// that neither a pipe into standard input nor a redirected output can answer or hide it.

#include <string_view>

namespace admin_cli {

enum class Confirmation {
    Yes,         // the operator typed exactly the expected answer ("yes" unless another is asked for)
    No,          // anything else, or the input ended
    NoTerminal,  // the process has no controlling terminal to ask on
};

// Writes `shown` and then `question` to /dev/tty and reads one line with echo on.
// Fails with Io for a terminal that opens but cannot be written or read.
Confirmation confirm_on_terminal(std::string_view shown, std::string_view question, std::string_view expected = "yes");

// The question before a list of changes: shows `shown`, asks "Make these changes? Only 'yes'
// goes on: " and returns on "yes". Fails with Failed, naming `command` ("apply"), when the
// answer is anything else or there is no terminal: nothing was changed.
void ask_before_changes(std::string_view shown, std::string_view command);

}  // namespace admin_cli
