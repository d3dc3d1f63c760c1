#pragma once
// Which kinds of command a rule applies to, named by their records.

#include "command/args.hpp"

#include <variant>

namespace admin_cli {

template <class... Kinds>
bool is_one_of(const Command& command) {
    return (std::holds_alternative<Kinds>(command) || ...);
}

}  // namespace admin_cli
