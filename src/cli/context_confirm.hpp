#pragma once
// A change against a context marked `confirm` goes ahead only once the operator has typed the
// context's name on the terminal, having been shown the gateway's URL: a script written for
// staging cannot change production by a mistaken environment, nor an operator by habit.

#include "command/args.hpp"

#include <string>

namespace admin_cli {

// True for the commands that change the gateway.
bool changes_gateway(const Command& command);

// Asks when `args` changes a context marked `confirm` and --yes was not given; returns when the
// name was typed. Fails with Failed when it was not, or when there is no terminal to ask on.
void confirm_context_change(const Args& args, const std::string& url);

}  // namespace admin_cli
