// The guard that refuses documents nested deeper than the TOML reader can build and tear down,
// following the nesting across lines, and lets through what nests nothing: brackets and '.' in
// strings, comments and values.
#include "config/nesting_guard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

// A count of 0 gives an empty string, which dotted needs for a name of one part.
std::string repeated(std::string_view part, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += part;
    return out;
}

// A key or header name of `parts` parts.
std::string dotted(std::size_t parts, std::string_view part = "a") {
    // The number of parts must be at least 1: the subtraction is unsigned, so 0 would wrap round
    // to a huge count. dotted(3) gives a.a.a.
    return std::string{part} + repeated("." + std::string{part}, parts - 1);
}

std::string ipv4_allow_list(std::size_t count) {
    std::string out = "allow = [";
    // The index is spread over the last two octets, so entry 300 is 10.0.1.44. The octets stay in
    // range up to a count of 65,536.
    for (std::size_t i = 0; i < count; ++i)
        out += "\"10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) + "\", ";
    // The comma left after the last entry is allowed in a TOML array.
    return out + "]\n";
}

// A multi-line array of inline tables, each holding a dotted key of `parts` parts on its own
// line whose value is the next level's array: each level nests parts + 1 deeper.
std::string arrays_of_inline_tables(std::size_t levels, std::size_t parts) {
    // One level of two parts gives the lines "a = [", "{ k.k = [", "]}" and "]". The innermost
    // array stays empty.
    return "a = [\n" + repeated("{ " + dotted(parts, "k") + " = [\n", levels) + repeated("]}\n", levels) + "]\n";
}

const std::size_t kBound = kMaxNestingDepth;

// The most levels of arrays_of_inline_tables(levels, parts) within the bound: the outer array
// is level 1, and the innermost array's elements would lie one below it.
std::size_t levels_within_bound(std::size_t parts) {
    // The 2 sets aside the outer array and the elements of the innermost one. Division rounds
    // down: were the bound 100, ten parts would give 98 / 11 = 8 levels, reaching 2 + 88 = 90,
    // while a ninth would reach 101.
    return (kBound - 2) / (parts + 1);
}

TEST(NestingGuard, RefusesNestingPastTheBound) {
    // An array or inline table sits at the level of the key that holds it, and its elements or
    // members lie one deeper. So a key of kBound parts may hold [] but not [1]. The cases built
    // from kBound / 2 need an even bound: with an odd one the halves lose a level and header plus
    // key would only reach the bound. Some texts never close their brackets, so the guard has to
    // refuse on the opening part alone.
    const std::pair<std::string, std::string> refused[] = {
        {"arrays of inline tables over lines, 4,999-part keys, 60 levels", arrays_of_inline_tables(60, 4'999)},
        {"arrays of inline tables over lines, one level past the bound",
         arrays_of_inline_tables(levels_within_bound(10) + 1, 10)},
        {"dotted key", dotted(kBound + 1) + " = 1\n"},
        {"dotted key with blanks and quoted parts",
         "a" + repeated(" . 'a'", kBound / 2) + repeated(".\"a\"", kBound / 2) + " = 1\n"},
        {"table header", "[" + dotted(kBound + 1) + "]\n"},
        {"array-of-tables header, its array a level of its own", "[[" + dotted(kBound) + "]]\n"},
        {"header and key together", "[" + dotted(kBound / 2) + "]\n" + dotted(kBound / 2 + 1) + " = 1\n"},
        {"header, then a key in a later line",
         "[" + dotted(kBound / 2) + "]\nx = 1\n# c\n" + dotted(kBound / 2 + 1) + " = 1\n"},
        {"arrays over lines", "a = " + repeated("[\n", kBound) + "1"},
        {"inline tables on one line", "v = " + repeated("{ a = ", kBound) + "1"},
        {"inline tables with dotted keys", "v = {" + repeated(" a.a.a = {", kBound / 3 + 1)},
        {"inline table after an earlier member", "v = { x = 'x.y', " + dotted(kBound) + " = 1 }\n"},
        {"inline table in an array after a float", "v = [1.5, { " + dotted(kBound) + " = 1 }]\n"},
        {"after a multi-line string", "s = \"\"\"\n]]]\n\"\"\"\n" + dotted(kBound + 1) + " = 1\n"},
        {"after a multi-line array", "v = [\n1.5,\n]\n" + dotted(kBound + 1) + " = 1\n"},
        {"an element in an array at the bound", dotted(kBound) + " = [1]\n"},
        {"an empty array in an array at the bound", dotted(kBound) + " = [ [] ]\n"},
        {"a member in an inline table at the bound", dotted(kBound) + " = { a = 1 }\n"},
        {"an element after a comment, over lines", dotted(kBound) + " = [ # c\n\n 'x' ]\n"},
        {"a second element after an empty one", dotted(kBound - 1) + " = [ [], [1] ]\n"},
    };
    // The reason is printed, not the text, which can run to many thousands of characters.
    for (const auto& [reason, text] : refused) EXPECT_TRUE(nests_too_deeply(text)) << reason;
}

TEST(NestingGuard, AcceptsOrdinaryAndBoundDepth) {
    // The cases at the bound pair with refused ones a level deeper, so a count that is off by one
    // shows up on one side or the other. The long lists and repeated lines fail if depth adds up
    // across siblings instead of falling back after each. In the last case [b] must replace the
    // deep header before it: 1 + (kBound - 1) is exactly the bound.
    const std::pair<std::string, std::string> accepted[] = {
        {"allow list of 1,700 IPv4 networks on one line", ipv4_allow_list(1'700)},
        {"allow list of 20,000 lines", "allow = [\n" + repeated("\"10.0.0.1\",\n", 20'000) + "]\n"},
        {"floats", "a = [" + repeated("1.5, ", 20'000) + "]\n"},
        {"times", "a = [" + repeated("07:32:00.25, ", 10'000) + "]\n"},
        {"inline table values", "a = { b = [" + repeated("1.5, ", 20'000) + "] }\n"},
        {"arrays of inline tables, side by side", "a = [\n" + repeated("{ k.k = [1, 2] },\n", 20'000) + "]\n"},
        {"one key per line", repeated("a.a.a.a = 1\n", 20'000)},
        {"a header per line", repeated("[t.t.t]\n", 20'000)},
        {"dotted key at the bound", dotted(kBound) + " = 1\n"},
        {"empty array at the bound", dotted(kBound) + " = []\n"},
        {"empty inline table at the bound", dotted(kBound) + " = {}\n"},
        {"empty array over lines with a comment, at the bound", dotted(kBound) + " = [ # c\n\n ]\nb = 1\n"},
        {"empty arrays in an array, at the bound", dotted(kBound - 1) + " = [ [], [ ], ]\n"},
        {"empty inline table in an inline table, at the bound", dotted(kBound - 2) + " = { a = {} }\n"},
        {"header and key together at the bound", "[" + dotted(kBound / 2) + "]\n" + dotted(kBound / 2) + " = 1\n"},
        {"arrays of inline tables over lines, at the bound", arrays_of_inline_tables(levels_within_bound(10), 10)},
        {"a shallow header after a deep one", "[" + dotted(kBound) + "]\n[b]\n" + dotted(kBound - 1) + " = 1\n"},
    };
    for (const auto& [reason, text] : accepted) EXPECT_FALSE(nests_too_deeply(text)) << reason;
}

// Were any of these brackets or '.' counted, the text would pass the bound.
TEST(NestingGuard, BracketsAndDotsThatBuildNothingAreNotCounted) {
    // Each kind of bracket exceeds the bound by itself, so miscounting just one of them is enough
    // to fail a case.
    const std::string opens = std::string(kBound + 1, '[') + std::string(kBound + 1, '{');
    const std::string dots(kBound + 1, '.');
    // The string cases turn on where a string ends. In a literal string a backslash escapes
    // nothing, so '\' is complete; read as an escape, it would let the string run on to the next
    // quote and leave the brackets bare. In a multi-line string an escaped quote does not count
    // towards the closing three, and up to two quotes may stand right before them, so five in a
    // row after x mean the content x"".
    const std::pair<std::string, std::string> accepted[] = {
        {"comment line", "# " + opens + dots + "\n"},
        {"comment after a value", "a = 1 # " + opens + "\n"},
        {"comment inside a multi-line array", "a = [\n1, # " + opens + "\n2,\n]\n"},
        {"basic string", "a = \"" + opens + dots + "\"\n"},
        {"literal string", "a = '" + opens + "'\n"},
        {"basic string with escaped quotes", "a = \"\\\"" + opens + "\\\"\"\n"},
        {"basic string ending in an escaped backslash", "a = [\"\\\\\", '" + opens + "']\n"},
        {"literal string ending in a backslash", "a = ['\\', '" + opens + "']\n"},
        {"multi-line basic string", "a = \"\"\"\n" + opens + "\n\"\"\"\n"},
        {"multi-line basic string with escaped quotes and a line continuation",
         "a = \"\"\"\\\"\"\"\\\n" + opens + "\"\"\"\n"},
        {"multi-line literal string", "a = '''" + opens + "\n'''\n"},
        {"multi-line string ending in quotes", "a = [\"\"\"x\"\"\"\"\", '" + opens + "']\n"},
        {"strings as keys", "\"" + opens + dots + "\" = 1\n'" + opens + "' = 2\n"},
        {"string in a table header", "[\"" + opens + dots + "\"]\n"},
    };
    for (const auto& [reason, text] : accepted) EXPECT_FALSE(nests_too_deeply(text)) << reason;
}

}  // namespace
}  // namespace admin_cli
