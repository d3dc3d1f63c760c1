#include "config/near_key.hpp"

#include <algorithm>
#include <vector>

namespace admin_cli {
namespace {

constexpr std::size_t kMaxEdits = 2;

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the optimal-string-alignment table: two back for a swap.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::optional<std::string_view> near_key(std::string_view unknown, std::span<const std::string_view> keys) {
    std::optional<std::string_view> best;
    std::size_t best_distance = kMaxEdits + 1;
    for (const std::string_view key : keys) {
        const std::size_t distance = edit_distance(unknown, key);
        if (distance < best_distance && 2 * distance <= unknown.size()) {
            best = key;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace admin_cli
