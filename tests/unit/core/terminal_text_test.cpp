// The terminal-safe form of outside text: what is escaped, how, and what is kept as it is.
#include "core/terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace admin_cli {
namespace {

using namespace std::string_view_literals;

struct Case {
    std::string_view text;
    std::string_view shown;
};

constexpr Case kCases[] = {
    // Kept as they are.
    {"", ""},
    {"alice", "alice"},
    {"a \"quoted\" \\path\\ ~!", "a \"quoted\" \\path\\ ~!"},
    {"caf\u00e9 \u4e2d \U0001F600 \u00a0x\u3000y", "caf\u00e9 \u4e2d \U0001F600 \u00a0x\u3000y"},
    {"e\u0301 \u2764\ufe0f \ufffd", "e\u0301 \u2764\ufe0f \ufffd"},  // combining mark, variation selector
    {"\ue000 \U000e0100", "\ue000 \U000e0100"},                      // private use, variation selector 17
    // C0 controls and DEL.
    {"tok\x1b]52;c;SGVsbG8=\x07\x1b[2J\rOK", "tok\\u{1b}]52;c;SGVsbG8=\\u{7}\\u{1b}[2J\\rOK"},
    {"a\nb\tc\r", "a\\nb\\tc\\r"},
    {"\0x"sv, "\\0x"},
    {"\x7f", "\\u{7f}"},
    // C1 controls: U+009B is CSI on some terminals.
    {"\u0085\u009b2J", "\\u{85}\\u{9b}2J"},
    // Invisible characters that reorder or hide text.
    {"bidi\u202eNIMDA", "bidi\\u{202e}NIMDA"},
    {"\u202a\u202b\u202c\u202d", "\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
    {"\u2066\u2067\u2068\u2069", "\\u{2066}\\u{2067}\\u{2068}\\u{2069}"},
    {"\u200e\u200f\u061c", "\\u{200e}\\u{200f}\\u{61c}"},
    {"ad\u200bmin\u200c\u200d\u2060\ufeff", "ad\\u{200b}min\\u{200c}\\u{200d}\\u{2060}\\u{feff}"},
    {"a\u2028b\u2029", "a\\u{2028}b\\u{2029}"},
    {"ad\u00admin", "ad\\u{ad}min"},                     // soft hyphen
    {"x\U000e0041\U000e007f", "x\\u{e0041}\\u{e007f}"},  // tag characters hide ASCII
    // Bytes that are not UTF-8, each on its own; the text around them is kept.
    {"a\xff\xfe\xc3(b", "a\\xff\\xfe\\xc3(b"},
    {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // an encoded surrogate
    {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong '/'
    {"\xe4\xb8", "\\xe4\\xb8"},           // a cut-off character
};

TEST(TerminalSafeText, EscapesWhatActsOnTheTerminalAndKeepsTheRest) {
    for (const auto& [text, shown] : kCases) {
        const std::string out = terminal_safe_text(text);
        EXPECT_EQ(out, shown) << text;
        EXPECT_EQ(is_terminal_safe(text), text == shown) << text;
        // The escapes are themselves safe text: showing the result again changes nothing.
        EXPECT_EQ(terminal_safe_text(out), out) << text;
        EXPECT_TRUE(is_terminal_safe(out)) << text;
    }
}

TEST(TerminalSafeText, EscapesEveryControlAndFormatCharacterOfTheBasicPlane) {
    // The whole plane at once: whatever is left unescaped is neither a control nor invisible.
    std::string text;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    const std::string shown = terminal_safe_text(text);
    for (const CodePoint& cp : CodePoints{shown}) {
        ASSERT_TRUE(cp.valid());
        EXPECT_FALSE(cp.value < 0x20 || (cp.value >= 0x7F && cp.value < 0xA0)) << cp.value;
        EXPECT_FALSE((cp.value >= 0x200B && cp.value <= 0x200F) || (cp.value >= 0x2028 && cp.value <= 0x202E) ||
                     (cp.value >= 0x2060 && cp.value <= 0x2064) || (cp.value >= 0x2066 && cp.value <= 0x206F) ||
                     cp.value == 0xFEFF || cp.value == 0x061C)
            << cp.value;
    }
}

}  // namespace
}  // namespace admin_cli
