#pragma once
// The one form of every URL failure: the HTTP layer's "builder error" and what was wrong.

#include "core/error.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

[[noreturn]] inline void fail_url(std::string_view problem) {
    throw CoreError::failed("builder error: " + std::string{problem});
}

}  // namespace admin_cli
