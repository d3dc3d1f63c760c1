/*
 * Fills the distance table row by row, one row per character of `a` and one column per character
 * of `b`, so memory grows with `b` alone.
 */
#include "core/edit_distance.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace admin_cli {

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows of the classic table, two back for a swap.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            // For "ab" and "ba" the last cell takes before[0] + 1 = 1, where the plain edits give
            // 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(current);
    }
    // The last swap left the finished row here; with an empty `a` it is still the starting row,
    // which gives b.size().
    return previous[b.size()];
}

}  // namespace admin_cli
