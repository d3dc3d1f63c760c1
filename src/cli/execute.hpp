#pragma once
// Carries out one parsed command: the only place that chooses what a command does.

#include "command/args.hpp"

#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

struct CommandOutcome {
    std::string text;  // the whole of standard output
    int status = 0;    // the exit status once the text is written
    // The text is the only account of changes made: should standard output fail, it goes to
    // standard error instead of being lost.
    bool account = false;
    // Written to standard error after the text: a summary, never a result.
    std::string notes = {};
};

// Failures are thrown as CoreError, for the caller to report.
CommandOutcome execute_command(const Args& args, boost::asio::io_context& io);

}  // namespace admin_cli
