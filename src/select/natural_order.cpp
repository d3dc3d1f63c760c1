/*
 * Walks two texts side by side, one byte or one whole run of digits at a time, and returns at the
 * first difference.
 */
#include "select/natural_order.hpp"

#include "core/ascii.hpp"

namespace admin_cli {
namespace {

int sign_of(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

int natural_compare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_ascii_digit(a[i]) && is_ascii_digit(b[j])) {
            // Leading zeros do not change a number; its length then orders it before its digits.
            while (i + 1 < a.size() && a[i] == '0' && is_ascii_digit(a[i + 1])) ++i;
            while (j + 1 < b.size() && b[j] == '0' && is_ascii_digit(b[j + 1])) ++j;
            std::size_t end_a = i;
            std::size_t end_b = j;
            while (end_a < a.size() && is_ascii_digit(a[end_a])) ++end_a;
            while (end_b < b.size() && is_ascii_digit(b[end_b])) ++end_b;
            // With leading zeros gone, the longer run is the larger number: "2" against "10" is
            // decided by 1 < 2 digits. Nothing is converted, so long runs cannot overflow.
            if (end_a - i != end_b - j) return end_a - i < end_b - j ? -1 : 1;
            if (const int digits = a.substr(i, end_a - i).compare(b.substr(j, end_b - j)); digits != 0)
                return sign_of(digits);
            i = end_a;
            j = end_b;
            continue;
        }
        // Unsigned, so that non-ASCII bytes sort after ASCII.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    // Reached when only leading zeros differ, or nothing does: "a01" comes before "a1".
    return sign_of(a.compare(b));
}

}  // namespace admin_cli
