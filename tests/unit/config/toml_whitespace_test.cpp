// Non-ASCII characters where the TOML reader looks for white space. The installed toml++
// marks paths of its white-space classifier as unreachable that these characters reach;
// config/toml.hpp gives them the answer "not white space". Run under UBSan, the parser rows
// below abort if any of them reaches undefined behaviour again.
#include "config/toml.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using toml::impl::is_non_ascii_horizontal_whitespace;

// The code points toml++ counts as non-ASCII horizontal white space.
constexpr bool is_listed_white_space(char32_t c) {
    return c == U'\u00A0' || c == U'\u1680' || c == U'\u180E' || (c >= U'\u2000' && c <= U'\u200B') || c == U'\u202F' ||
           c == U'\u205F' || c == U'\u2060' || c == U'\u3000' || c == U'\uFEFF';
}

// Evaluated by the compiler, which refuses to reach an unreachable path: the classifier is
// a plain yes/no over the whole range it inspects, in every build type.
constexpr bool classifier_is_total() {
    for (char32_t c = 0; c <= 0x10000; ++c) {
        if (is_non_ascii_horizontal_whitespace(c) != is_listed_white_space(c)) return false;
    }
    return true;
}
static_assert(classifier_is_total());

struct Range {
    char32_t first;
    char32_t last;
};

// The ranges the installed release leaves to its unreachable default.
constexpr Range kFaultyRanges[] = {{0x00A1, 0x0499}, {0x2C4E, 0x3047}, {0xFAFE, 0xFEFE}};

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::vector<char32_t> characters_to_try() {
    std::vector<char32_t> out;
    for (const Range& range : kFaultyRanges) {
        for (char32_t c = range.first; c <= range.last; ++c) {
            // Surrogates are not characters; white space proper is covered by the classifier check.
            if ((c >= 0xD800 && c <= 0xDFFF) || is_listed_white_space(c)) continue;
            out.push_back(c);
        }
    }
    return out;
}

struct Position {
    const char* name;
    const char* before;
    const char* after;
    bool parses;  // when true, the document holds key `a` with the character followed by "x"
};

constexpr Position kPositions[] = {
    {"after a value", "a = 1", "\n", false},
    {"after a string value", "a = 'v'", "\n", false},
    {"after a key", "a", " = 1\n", false},
    {"in a table header", "[", "]\n", false},
    {"after a table header's name", "[t", "]\n", false},
    {"in an array-of-tables header", "[[", "]]\n", false},
    {"in an array", "a = [1,", "]\n", false},
    {"after a line-ending backslash", "a = \"\"\"\\\n  ", "x\"\"\"\n", true},
};

TEST(TomlNonAsciiWhiteSpace, FaultyRangesAreNotWhiteSpace) {
    for (const Range& range : kFaultyRanges) {
        for (char32_t c = range.first; c <= range.last; ++c) {
            EXPECT_EQ(is_non_ascii_horizontal_whitespace(c), c == U'\u3000' || c == U'\uFEFF')
                << std::hex << static_cast<std::uint32_t>(c);
        }
    }
}

TEST(TomlNonAsciiWhiteSpace, EveryPositionWhereWhiteSpaceMayStand) {
    const std::vector<char32_t> characters = characters_to_try();
    for (const Position& position : kPositions) {
        for (char32_t c : characters) {
            const std::string text = std::string{position.before} + utf8(c) + position.after;
            char where[64];
            std::snprintf(where, sizeof where, "%s, U+%04X", position.name, static_cast<unsigned>(c));
            try {
                const toml::table document = toml::parse(text);
                ASSERT_TRUE(position.parses) << where << ": accepted";
                ASSERT_EQ(document["a"].value<std::string>(), utf8(c) + "x") << where;
            } catch (const toml::parse_error& error) {
                ASSERT_FALSE(position.parses) << where << ": " << error.description();
                ASSERT_EQ(error.source().begin.line, 1u) << where;
            }
        }
    }
}

}  // namespace
