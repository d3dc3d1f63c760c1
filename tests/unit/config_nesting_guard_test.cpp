// The guard that refuses keys nested deeper than the TOML reader can take, and lets through the
// '.' that nest nothing: in strings, comments and values.
#include "config/nesting_guard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

// Builds long TOML texts and asks nests_keys_too_deeply about each, without parsing them. The
// refused texts hold more key separators on one line than kMaxKeySeparatorsPerLine, placed in
// different kinds of key. The accepted ones hold far more dots that separate no keys, or spread
// their separators over several lines.
std::string repeated(std::string_view part, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += part;
    return out;
}

// Each address takes its last two parts from the index, so the entries differ: index 1,699 gives
// 10.0.6.163. The parts stay valid for counts up to 65,536. With 1,700 entries the single line
// holds 5,100 dots, all inside strings.
std::string ipv4_allow_list(std::size_t count) {
    std::string out = "allow = [";
    for (std::size_t i = 0; i < count; ++i)
        out += "\"10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\", ";
    return out + "]\n";
}

const std::size_t kBound = kMaxKeySeparatorsPerLine;

// Most rows go one separator over the bound. The nested inline tables have only two separators per
// key, but kBound / 2 + 1 of them on one line add up to at least kBound + 1, so the count must run
// across the keys of a line. The rows that follow a multi-line string, an array or a comment check
// that the guard counts again once these have ended.
TEST(NestingGuard, SeparatorsOfKeysAndHeadersAreCounted) {
    const std::pair<std::string, std::string> refused[] = {
        {"dotted key", "a" + repeated(".a", kBound + 1) + " = 1\n"},
        {"dotted key with blanks", "a" + repeated(" . a", kBound + 1) + " = 1\n"},
        {"table header", "[t" + repeated(".a", kBound + 1) + "]\n"},
        {"array-of-tables header", "[[t" + repeated(".a", kBound + 1) + "]]\n"},
        {"quoted parts", "\"a\"" + repeated(".'a'", kBound + 1) + " = 1\n"},
        {"key of an inline table", "v = { a" + repeated(".a", kBound + 1) + " = 1 }\n"},
        {"second key of an inline table", "v = { x = 'x.y', a" + repeated(".a", kBound + 1) + " = 1 }\n"},
        {"inline table in an array", "v = [1.5, { a" + repeated(".a", kBound + 1) + " = 1 }]\n"},
        {"inline tables nested",
         "v = {" + repeated(" a.a.a = {", kBound / 2 + 1) + repeated("}", kBound / 2 + 1) + "\n"},
        {"after a multi-line string", "s = \"\"\"\n...\n\"\"\"\na" + repeated(".a", kBound + 1) + " = 1\n"},
        {"after a multi-line array", "v = [\n1.5,\n]\na" + repeated(".a", kBound + 1) + " = 1\n"},
        {"after a comment line", "# ...\na" + repeated(".a", kBound + 1) + " = 1\n"},
    };
    for (const auto& [reason, text] : refused) EXPECT_TRUE(nests_keys_too_deeply(text)) << reason;
}

// The last two rows show that the count starts afresh on each line: a header and a key may each
// reach the bound, and 20,000 lines of three separators pass.
TEST(NestingGuard, SeparatorsThatNestNothingAreNot) {
    const std::pair<std::string, std::string> accepted[] = {
        {"allow list of 1,700 IPv4 networks on one line", ipv4_allow_list(1'700)},
        {"comment with a row of dots", "# " + std::string(20'000, '.') + "\n"},
        {"comment after a value", "a = 1 # " + std::string(20'000, '.') + "\n"},
        {"basic string", "a = \"" + std::string(20'000, '.') + "\"\n"},
        {"literal string", "a = '" + std::string(20'000, '.') + "'\n"},
        {"string with escaped quotes", "a = \"\\\"\\\\" + std::string(20'000, '.') + "\"\n"},
        {"multi-line basic string", "a = \"\"\"\n" + std::string(20'000, '.') + "\n\"\"\"\n"},
        {"multi-line literal string", "a = '''" + std::string(20'000, '.') + "'''\n"},
        {"multi-line string ending in quotes", "a = \"\"\"x\"\"\"\"\" # " + std::string(20'000, '.') + "\n"},
        {"floats", "a = [" + repeated("1.5, ", 20'000) + "]\n"},
        {"times", "a = [" + repeated("07:32:00.25, ", 10'000) + "]\n"},
        {"inline table values", "a = { b = [" + repeated("1.5, ", 20'000) + "] }\n"},
        {"a quoted key holding dots", "\"" + std::string(20'000, '.') + "\" = 1\n"},
        {"header and key each at the bound",
         "[t" + repeated(".a", kBound) + "]\na" + repeated(".a", kBound) + " = 1\n"},
        {"one key per line", repeated("a.a.a.a = 1\n", 20'000)},
    };
    for (const auto& [reason, text] : accepted) EXPECT_FALSE(nests_keys_too_deeply(text)) << reason;
}

}  // namespace
}  // namespace admin_cli
