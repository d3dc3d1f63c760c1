#include "core/name_glob.hpp"

namespace admin_cli {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The length of the character starting at `at`: its lead byte and the continuation bytes after
// it.
std::size_t character_length(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && is_continuation(text[end])) ++end;
    return end - at;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view name) {
    // Greedy with one back-track point: on a mismatch the last `*` takes one more character.
    // Later stars make earlier back-tracking unnecessary, which keeps this near linear.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_name = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += character_length(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star;
            star_name += character_length(name, star_name);
            n = star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view name) {
    for (const auto& pattern : patterns) {
        if (glob_matches(pattern, name)) return true;
    }
    return false;
}

}  // namespace admin_cli
