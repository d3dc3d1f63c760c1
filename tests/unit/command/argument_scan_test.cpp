#include "command/argument_scan.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

// The configuration file a line chooses, as the shell completions ask for it: the words may
// end anywhere, and the parser may still refuse them.
TEST(RootOptionValue, ConfigPathOfALine) {
    struct Case {
        std::vector<std::string> words;  // after the program name
        std::string expected;
    };
    const Case cases[] = {
        {{}, kDefaultConfigPath},
        {{"group", "delete"}, kDefaultConfigPath},
        {{"-j", "-s", "group", "delete"}, kDefaultConfigPath},
        {{"-c", "a.toml", "group", "delete"}, "a.toml"},
        {{"-ca.toml", "group"}, "a.toml"},
        {{"-jc", "a.toml", "group"}, "a.toml"},
        {{"-sjca.toml", "group"}, "a.toml"},
        {{"--config", "a.toml", "group"}, "a.toml"},
        {{"--config=a.toml", "group"}, "a.toml"},
        {{"--config=", "group"}, ""},
        {{"--config", "", "group"}, ""},
        // The last one given wins.
        {{"-c", "a.toml", "--config=b.toml", "-jc", "c.toml", "group"}, "c.toml"},
        // A value is the next word, whatever it looks like.
        {{"-c", "group", "user", "delete"}, "group"},
        {{"--config", "-j", "test"}, "-j"},
        // Root options end at the command word; a command's own words are not them.
        {{"group", "delete", "-c", "a.toml"}, kDefaultConfigPath},
        {{"-c", "a.toml", "user", "list", "--config", "b.toml"}, "a.toml"},
        {{"help", "-c", "a.toml"}, kDefaultConfigPath},
        {{"--", "-c", "a.toml"}, kDefaultConfigPath},
        // Still being typed: no value yet.
        {{"-c"}, kDefaultConfigPath},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{"admin-cli"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(root_option_value(scan_arguments(argv), "config"), c.expected) << ::testing::PrintToString(c.words);
    }
}

TEST(RootOptionValue, SwitchesAndUnknownNamesHaveNoValue) {
    const ArgumentScan scan = scan_arguments({"admin-cli", "-sj", "--json", "test"});
    EXPECT_TRUE(scan.root_values.empty());
    EXPECT_EQ(root_option_value(scan, "json"), "");
    EXPECT_EQ(root_option_value(scan, "no-such-option"), "");
}

}  // namespace
}  // namespace admin_cli
