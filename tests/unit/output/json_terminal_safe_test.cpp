// JSON text with the characters that could act on a terminal escaped: the same value for any
// reader, the structure and printable text untouched.
#include "output/json_terminal_safe.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace admin_cli {
namespace {

struct Case {
    std::string_view json;
    std::string_view safe;
};

constexpr Case kCases[] = {
    {"[]", "[]"},
    {"[\n  \"plain\",\n\t1\r\n]", "[\n  \"plain\",\n\t1\r\n]"},  // white space of the text itself
    {"[\"caf\u00e9 \u4e2d \U0001F600\", \"\u00a0\"]", "[\"caf\u00e9 \u4e2d \U0001F600\", \"\u00a0\"]"},
    {R"(["\u001b[2J\r"])", R"(["\u001b[2J\r"])"},  // already escaped by the writer
    {"[\"del\x7f\"]", R"(["del\u007f"])"},
    {"[\"\u0085\u009b2J\"]", R"(["\u0085\u009b2J"])"},
    {"{\"bidi\u202eNIMDA\": \"a\u2066b\u2069\"}", R"({"bidi\u202eNIMDA": "a\u2066b\u2069"})"},
    {"[\"\u200b\u200d\ufeff\u2028\u2029\u061c\u00ad\"]", R"(["\u200b\u200d\ufeff\u2028\u2029\u061c\u00ad"])"},
    // Past the basic plane, as a surrogate pair.
    {"[\"tag\U000E0041\"]", R"(["tag\udb40\udc41"])"},
};

TEST(TerminalSafeJson, EscapesWhatCouldActOnATerminalAndReadsBackTheSame) {
    for (const auto& [json, safe] : kCases) {
        const std::string out = terminal_safe_json(std::string{json});
        EXPECT_EQ(out, safe) << json;
        EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(json)) << json;
    }
}

}  // namespace
}  // namespace admin_cli
