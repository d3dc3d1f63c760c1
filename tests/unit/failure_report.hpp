#pragma once
// Test helper: what an action fails with, as the one-line report the program would print.

#include "core/error.hpp"

#include <functional>
#include <string>

namespace admin_cli {

// `Kind("text")` of the CoreError that `action` throws, or "no error".
inline std::string failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const CoreError& error) {
        return error.report();
    }
    return "no error";
}

}  // namespace admin_cli
