#pragma once

#include <cstdint>

namespace admin_cli {

// A non-negative time span.
struct Duration {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // 0 to 999 999 999

    friend bool operator==(const Duration&, const Duration&) = default;
};

}  // namespace admin_cli
