#pragma once
// `config check`: the configuration loading of a run, and nothing after it. No key file is
// read or created and nothing is sent, so an edited file can be checked before it is used.

#include "cli/args.hpp"

#include <string>

namespace admin_cli {

// The text for standard output; the loader's failures are thrown unchanged.
std::string check_configuration(const Args& args);

}  // namespace admin_cli
