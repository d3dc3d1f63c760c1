// [prune] patterns: `*` and `?` over whole characters, everything else literal and case-exact.
#include "core/name_glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

TEST(NameGlob, Matches) {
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glob_matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    }
}

TEST(NameGlob, AnyOfSeveral) {
    EXPECT_FALSE(any_glob_matches({}, "x"));
    EXPECT_TRUE(any_glob_matches({"a*", "x"}, "x"));
    EXPECT_FALSE(any_glob_matches({"a*", "x"}, "y"));
}

}  // namespace
}  // namespace admin_cli
