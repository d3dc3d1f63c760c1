/*
 * Picks the known key with the fewest edits to an unknown one, or nothing when none is close
 * enough.
 */
#include "config/near_key.hpp"

#include "core/edit_distance.hpp"

#include <algorithm>
#include <vector>

namespace admin_cli {
namespace {

constexpr std::size_t kMaxEdits = 2;

}  // namespace

std::optional<std::string_view> near_key(std::string_view unknown, std::span<const std::string_view> keys) {
    std::optional<std::string_view> best;
    std::size_t best_distance = kMaxEdits + 1;
    for (const std::string_view key : keys) {
        const std::size_t distance = edit_distance(unknown, key);
        // The strict < keeps the earlier of two equally near keys. "uri" is one edit from "url",
        // and 2 * 1 <= 3 passes.
        if (distance < best_distance && 2 * distance <= unknown.size()) {
            best = key;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace admin_cli
