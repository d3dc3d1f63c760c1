// Names that print alike but differ in bytes: normalization, the key they meet under, and the
// spelled-out form that tells them apart.
#include "state/unicode_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

const std::string kPrecomposed = "caf\xc3\xa9";  // U+00E9
const std::string kDecomposed = "cafe\xcc\x81";  // e, U+0301

TEST(UnicodeNames, NormalizationAndLookalikes) {
    const struct {
        std::string name;
        std::string nfc;
        std::string key;
        std::string spelled;
        std::string shown;
    } cases[] = {
        {"ops", "ops", "ops", "ops", "ops"},
        {"Ops", "Ops", "ops", "Ops", "Ops"},
        {"", "", "", "", ""},
        {kPrecomposed, kPrecomposed, kPrecomposed, "caf\\u{e9}", kPrecomposed},
        {kDecomposed, kPrecomposed, kPrecomposed, "cafe\\u{301}", "cafe\\u{301}"},
        {"CAFE\xcc\x81", "CAF\xc3\x89", "caf\xc3\x89", "CAFE\\u{301}", "CAFE\\u{301}"},  // only ASCII is folded
        {"\xef\xac\x81", "\xef\xac\x81", "\xef\xac\x81", "\\u{fb01}", "\xef\xac\x81"},  // NFC keeps compatibility forms
        {std::string("a\0\xcc\x81", 4), std::string("a\0\xcc\x81", 4), std::string("a\0\xcc\x81", 4), "a\\u{0}\\u{301}",
         std::string("a\0\xcc\x81", 4)},
        {"q\"b\\s\n", "q\"b\\s\n", "q\"b\\s\n", "q\\\"b\\\\s\\u{a}", "q\"b\\s\n"},
        {"bad\xff\xcc\x81", "bad\xff\xcc\x81", "bad\xff\xcc\x81", "bad\\xff\\u{301}", "bad\xff\xcc\x81"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nfc_form(c.name), c.nfc) << c.spelled;
        EXPECT_EQ(is_nfc(c.name), c.nfc == c.name) << c.spelled;
        EXPECT_EQ(lookalike_key(c.name), c.key) << c.spelled;
        EXPECT_EQ(spelled_out(c.name), c.spelled);
        EXPECT_EQ(distinguishable(c.name), c.shown) << c.spelled;
    }
}

}  // namespace
}  // namespace admin_cli
