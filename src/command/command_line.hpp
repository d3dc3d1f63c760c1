#pragma once
// Turns the process arguments into Args, or into the help or usage error that ends the run.

#include "command/args.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace admin_cli {

// The run ends here: print `out` on standard output and `err` on standard error, then exit.
struct ParseExit {
    int status = 0;
    std::string out;
    std::string err;
};

// A check of the parsed command that the command table cannot make (field names belong to the
// records, a higher layer): the problem's text for the usage error, or nothing.
using ArgsCheck = std::optional<std::string> (*)(const Args&);

// `argv` includes the program name first.
std::variant<Args, ParseExit> parse_command_line(const std::vector<std::string>& argv, ArgsCheck check = nullptr);

}  // namespace admin_cli
