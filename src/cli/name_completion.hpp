#pragma once
// The names the gateway knows (groups, users, application host names), listed for the shell
// completions through a command word that no help, man page or usage block shows.
//
//   admin-cli __complete groups|users|hosts [WORD...]
//
// WORDs are the words already on the line after the program name; a `-c`/`--config` among the
// root options there chooses the configuration file, as it would for the run being typed.

#include "command/command_table.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// The names, one a line, from at most one list call of at most one second. Empty on every
// failure: no configuration, no key file (none is created), a configuration or key file that is
// not a regular file (not read), no answer, an unknown list word.
std::string complete_names(const std::vector<std::string>& arguments, boost::asio::io_context& io);

// The whole hidden command: standard error silenced, the names written to standard output.
// Returns the exit status.
int run_name_completion(const std::vector<std::string>& arguments, boost::asio::io_context& io);

}  // namespace admin_cli
