// The text basics: ASCII classes and case, the decimal reader, and the code-point walk.
#include "core/ascii.hpp"
#include "core/code_points.hpp"
#include "core/unicode_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

TEST(Ascii, LowercaseTouchesOnlyAsciiCapitals) {
    EXPECT_EQ(ascii_lowercase("HTTP://Example.TEST/Ä@[Z]"), "http://example.test/Ä@[z]");
    EXPECT_EQ(ascii_lowercase(std::string{"A\0B", 3}), (std::string{"a\0b", 3}));
}

TEST(Ascii, DecimalReader) {
    const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
        {"0", 0u},
        {"+7", 7u},
        {"007", 7u},
        {"4294967295", 4'294'967'295u},
        {"+4294967295", 4'294'967'295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++7", std::nullopt},
        {"-0", std::nullopt},
        {"+-7", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7a", std::nullopt},
        {"0x10", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_decimal<std::uint32_t>(text), expected) << text;
    EXPECT_EQ(parse_decimal<std::uint8_t>("255"), std::uint8_t{255});
    EXPECT_EQ(parse_decimal<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551616"), std::nullopt);
    // Digits only: the '+' is the decimal reader's.
    EXPECT_EQ(parse_digits<unsigned>("+7"), std::nullopt);
    EXPECT_EQ(parse_digits<unsigned>("128"), 128u);
}

std::vector<std::pair<std::int32_t, std::string>> walk(std::string_view text) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const CodePoint& cp : CodePoints{text}) out.emplace_back(cp.value, std::string{cp.bytes});
    return out;
}

TEST(CodePoints, WalksValidTextAndSingleInvalidBytes) {
    using Walk = std::vector<std::pair<std::int32_t, std::string>>;
    EXPECT_EQ(walk(""), Walk{});
    EXPECT_EQ(walk("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
              (Walk{{'a', "a"}, {0xe9, "\xc3\xa9"}, {0x20ac, "\xe2\x82\xac"}, {0x1f600, "\xf0\x9f\x98\x80"}}));
    // A truncated sequence, a stray continuation byte, an over-long form and a surrogate.
    EXPECT_EQ(walk("\xe2\x82"), (Walk{{-1, "\xe2"}, {-1, "\x82"}}));
    EXPECT_EQ(walk("\x80x"), (Walk{{-1, "\x80"}, {'x', "x"}}));
    EXPECT_EQ(walk("\xc0\xaf"), (Walk{{-1, "\xc0"}, {-1, "\xaf"}}));
    EXPECT_EQ(walk("\xed\xa0\x80"), (Walk{{-1, "\xed"}, {-1, "\xa0"}, {-1, "\x80"}}));
    EXPECT_EQ(walk(std::string{"\0z", 2}), (Walk{{0, std::string{"\0", 1}}, {'z', "z"}}));
}

TEST(UnicodeText, ValidityAndTrimming) {
    const std::pair<std::string_view, bool> texts[] = {
        {"plain \xe2\x80\x83 text", true},
        {"", true},
        {"\xf0\x9f\x98\x80", true},
        {"a\xc3\xa9"
         "b\xe2\x82\xac",
         true},  // ASCII between sequences
        {"bad \xff", false},
        {"ends in \xe2\x82", false},  // truncated at the end
        {"\xc3\xa9\x80", false},      // a stray continuation after a sequence
        {"x\xc0\xafy", false},        // over-long
        {"\xed\xa0\x80", false},      // a surrogate
    };
    for (const auto& [text, valid] : texts) EXPECT_EQ(is_valid_utf8(text), valid) << text;
    const std::pair<std::string_view, std::string_view> trims[] = {
        {"  12  ", "12"},
        {"\xe2\x80\x83\t12 k\xc2\x85", "12 k"},  // EM SPACE, tab, NEL
        {"\xe3\x80\x80", ""},                    // IDEOGRAPHIC SPACE alone
        {"", ""},
        {" \xff ", "\xff"},  // an invalid byte is no white space
    };
    for (const auto& [text, expected] : trims) EXPECT_EQ(trim_unicode_whitespace(text), expected) << text;
    EXPECT_TRUE(is_unicode_numeric(0x0663));  // ARABIC-INDIC DIGIT THREE
    EXPECT_TRUE(is_unicode_numeric(0x00bd));  // VULGAR FRACTION ONE HALF
    EXPECT_FALSE(is_unicode_numeric('k'));
    EXPECT_FALSE(is_unicode_numeric(-1));
    EXPECT_FALSE(is_unicode_whitespace(-1));
}

}  // namespace
}  // namespace admin_cli
