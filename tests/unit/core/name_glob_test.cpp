// [prune] patterns: `*` and `?` over whole characters, everything else literal and case-exact.
#include "core/name_glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {
namespace {

TEST(NameGlob, Matches) {
    // The row with 200 a's has no match and many ways to split the name among the stars, which
    // makes naive back-tracking very slow. The rows with 65 and 70 characters take a pattern piece
    // past 64 positions.
    const struct {
        std::string pattern;
        std::string name;
        bool matches;
    } cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"team-*", "team-", true},
        {"team-*", "team-a", true},
        {"team-*", "Team-a", false},
        {"team-*", "xteam-a", false},
        {"*-bot", "deploy-bot", true},
        {"*-bot", "deploy-bot2", false},
        {"ci-?", "ci-1", true},
        {"ci-?", "ci-12", false},
        {"ci-?", "ci-", false},
        {"ci-?", "ci-\xc3\xa9", true},    // one character of two bytes
        {"?", "\xf0\x9f\x98\x80", true},  // one of four
        {"??", "\xf0\x9f\x98\x80", false},
        {"*\xc3\xa9", "caf\xc3\xa9", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "abcabc", true},
        {"a*b*c", "acb", false},
        {"*a*a*a*b", std::string(200, 'a'), false},
        {"*a*", "bbb", false},
        {"[ab]", "a", false},  // brackets are literal
        {"[ab]", "[ab]", true},
        {"a.b", "axb", false},
        {"*a?c*", "xxabc", true},  // `?` inside a piece between stars
        {"*a?c*", "xxabbc", false},
        {"*ab?d",
         "abab\xc3\xa9"
         "d",
         true},
        {"*??", "\xc3\xa9", false},
        {"a**b", "ab", true},
        {"*?*", "", false},
        {"x*?", "x\xf0\x9f\x98\x80", true},
        {"*" + std::string(70, 'a') + "?b", std::string(100, 'a') + "zb", true},  // pieces over one word
        {"*" + std::string(70, 'a') + "?b", std::string(100, 'a') + "b", true},
        {"*" + std::string(70, 'a') + "?b", std::string(69, 'a') + "zb", false},
        {std::string(65, '?'), std::string(65, 'q'), true},
        {std::string(65, '?'), std::string(64, 'q'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glob_matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

// A plain back-tracking matcher, slow but plainly right, against every short pattern and name
// over a small alphabet (a two-byte character included).
bool reference_matches(std::string_view pattern, std::string_view name) {
    // Gives the byte length of the first character by counting the continuation bytes (10xxxxxx)
    // after it: 2 for "\xc3\xa9". The text must not be empty, as the count starts at 1.
    const auto character = [](std::string_view text) {
        std::size_t end = 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) ++end;
        return end;
    };
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // The star takes nothing first, then one more whole character each round. The end of the
        // name is tested after the recursive call, so the empty rest is tried too, and before the
        // step, so `character` never sees empty text.
        for (std::size_t at = 0;; at += character(name.substr(at))) {
            if (reference_matches(pattern.substr(1), name.substr(at))) return true;
            if (at == name.size()) return false;
        }
    }
    if (name.empty()) return false;
    if (pattern[0] == '?') return reference_matches(pattern.substr(1), name.substr(character(name)));
    const std::size_t length = character(pattern);
    // substr clamps at the end of the name, so a name shorter than the pattern's character
    // compares unequal instead of reading past it.
    return name.substr(0, length) == pattern.substr(0, length) &&
           reference_matches(pattern.substr(length), name.substr(length));
}

std::vector<std::string> words_over(const std::vector<std::string>& alphabet, std::size_t max_length) {
    std::vector<std::string> words{""};
    // Words from `from` up to `to` are those of the current length, and each round extends them by
    // one letter. For {"a", "b"} and length 2 the list grows from 1 to 3 to 7 words.
    for (std::size_t from = 0, length = 0; length < max_length; ++length) {
        const std::size_t to = words.size();
        // `to` is fixed before the loop and words are reached by index, because push_back
        // lengthens the vector and may move its storage.
        for (std::size_t i = from; i < to; ++i) {
            for (const auto& letter : alphabet) words.push_back(words[i] + letter);
        }
        from = to;
    }
    return words;
}

TEST(NameGlob, AgreesWithBackTracking) {
    // This makes 781 patterns (1 + 5 + 25 + 125 + 625) and 364 names, about 284,000 pairs, so
    // raising either length multiplies the run time.
    const auto patterns = words_over({"a", "b", "?", "*", "\xc3\xa9"}, 4);
    const auto names = words_over({"a", "b", "\xc3\xa9"}, 5);
    for (const auto& pattern : patterns) {
        for (const auto& name : names) {
            // The fatal assertion stops at the first disagreement rather than reporting thousands.
            ASSERT_EQ(glob_matches(pattern, name), reference_matches(pattern, name)) << pattern << " ~ " << name;
        }
    }
}

TEST(NameGlob, AnyOfSeveral) {
    // An empty list of patterns matches no name.
    EXPECT_FALSE(any_glob_matches({}, "x"));
    EXPECT_TRUE(any_glob_matches({"a*", "x"}, "x"));
    EXPECT_FALSE(any_glob_matches({"a*", "x"}, "y"));
}

}  // namespace
}  // namespace admin_cli
