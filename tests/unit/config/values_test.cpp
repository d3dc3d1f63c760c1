// Durations and counts in every written form, with the messages a failing form gives.
#include "config/duration_value.hpp"
#include "config/count_value.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace admin_cli {

// Runs TOML literals through read_duration and read_count and compares either the value or the
// text of the error. TomlValue turns a literal into a document node, and failure_text turns a
// thrown CoreError into a string, so the accepted and refused forms can both be plain tables.
// GoogleTest finds this printer through the namespace of Duration, so it has to stay outside the
// unnamed namespace; with it, a failed comparison shows seconds and nanoseconds.
void PrintTo(const Duration& duration, std::ostream* out) {
    *out << duration.seconds << "s " << duration.nanoseconds << "ns";
}

namespace {

// The value of `v = <literal>` in a TOML document.
struct TomlValue {
    // The literal is TOML source, so its quotes decide the type: 10 is an integer and reads as
    // seconds, while "10" in quotes is a text without a unit and is refused.
    explicit TomlValue(const std::string& literal) : document(toml::parse("v = " + literal)) {}
    // The lookup cannot come back null, since the constructor has parsed a document with `v` in
    // it. The reference points into `document`, so it must not outlive this object; the tests use
    // it within one expression.
    const toml::node& node() const { return *document.get("v"); }
    toml::table document;
};

// Catches only CoreError. Anything else, such as a syntax error in a literal, passes through and
// fails the calling test.
std::string failure_text(auto&& action) {
    try {
        action();
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::InvalidData);
        return error.text();
    }
    // Stands for an action that did not throw. It differs from the expected messages, so a form
    // accepted by mistake fails the comparison.
    return "<no failure>";
}

struct DurationCase {
    std::string literal;
    Duration expected;
};

// The unit letter's case matters: "2m" is 120 seconds, but "2M" is two months of 2,630,016
// seconds, 5,260,032 in all. The half-nanosecond rows use multiples of 1/1024, which a double
// holds exactly, so they are true ties. 1.8446744073709550e19 reads as the largest double below
// 2^64, hence the digits 709549568 at the end of its expected seconds.
TEST(DurationValue, AcceptedForms) {
    const DurationCase cases[] = {
        {"30", {30, 0}},
        {"2.5", {2, 500'000'000}},
        {"0.0000000004", {0, 0}},
        {"0.0000000006", {0, 1}},
        {"-0.0", {0, 0}},
        {"1.9999999999", {2, 0}},  // rounds up into the next second
        // Exact half-nanosecond ties go to the even neighbour, down and up.
        {"0.0009765625", {0, 976'562}},    // 976,562.5 ns
        {"0.0029296875", {0, 2'929'688}},  // 2,929,687.5 ns
        {"4.0009765625", {4, 976'562}},
        {"9223372036854775807", {9'223'372'036'854'775'807, 0}},
        {"1.8446744073709550e19", {18'446'744'073'709'549'568u, 0}},
        {R"("0")", {0, 0}},
        {R"("0s")", {0, 0}},
        {R"("0 ms")", {0, 0}},
        {R"("1h 30m")", {5'400, 0}},
        {R"("1h30m")", {5'400, 0}},
        {R"("90min")", {5'400, 0}},
        {R"("1.5h")", {5'400, 0}},
        {R"("2M")", {5'260'032, 0}},
        {R"("2m")", {120, 0}},
        {R"("1m 30s")", {90, 0}},
        {R"("1 y 1 w 1 d")", {31'557'600 + 604'800 + 86'400, 0}},
        {R"("3ns 4us 5ms")", {0, 5'004'003}},
        {R"("7µs 2nsec")", {0, 7'002}},
        {R"("1\u00a0h\u2003 2 secs")", {3'602, 0}},  // Unicode white space
        {R"(" 5s ")", {5, 0}},
        {R"("1.25 millis")", {0, 1'250'000}},
        {R"("584542046090years")", {18'446'744'073'689'784'000u, 0}},
    };
    for (const auto& [literal, expected] : cases) {
        EXPECT_EQ(read_duration(TomlValue{literal}.node()), expected) << literal;
    }
}

// Several rows lie just past an accepted one. 584542046090 years leave 19,767,615 seconds below
// the 64-bit limit, less than the 31,557,600 of another year, so 584542046091 is refused.
// 1.8446744073709552e19 reads as 2^64 itself, one more than the seconds can hold.
TEST(DurationValue, RefusedForms) {
    const std::string kNoVariant = "data did not match any variant of untagged enum DurationVariant";
    // An empty second member means that only the refusal is checked and the wording is left open.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"-5", "Duration cannot be negative"},
        {"-0.5", "Duration cannot be negative"},
        {"-inf", "Duration cannot be negative"},
        {"true", kNoVariant},
        {"[1]", kNoVariant},
        {"{ s = 1 }", kNoVariant},
        {"1979-05-27T07:32:00Z", kNoVariant},
        // No Duration exists for these; any clean refusal will do.
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1.8446744073709552e19", std::nullopt},
        {"1e300", std::nullopt},
        {R"("")", std::nullopt},
        {R"("   ")", std::nullopt},
        {R"("10")", std::nullopt},
        {R"("10 parsecs")", std::nullopt},
        {R"("h")", std::nullopt},
        {R"("1h-")", std::nullopt},
        {R"("1H")", std::nullopt},
        {R"("-1h")", std::nullopt},
        {R"("1.h")", std::nullopt},
        {R"("1h 2")", std::nullopt},
        {R"("1μs")", std::nullopt},  // Greek mu, not the micro sign
        {R"("584542046091years")", std::nullopt},
        {R"("99999999999999999999999999999999999999999s")", std::nullopt},
        {R"("18446744073709551615s 1s")", std::nullopt},
    };
    for (const auto& [literal, message] : cases) {
        const std::string text = failure_text([&] { read_duration(TomlValue{literal}.node()); });
        EXPECT_NE(text, "<no failure>") << literal;
        if (message) {
            EXPECT_EQ(text, *message) << literal;
        }
    }
}

// The seconds are at their 64-bit limit in both texts. 999,999,999 ns still fits beside them,
// while 1,000,000,000 ns makes a further second that has no room.
TEST(DurationValue, LargestDurationIsReachableButNotExceeded) {
    EXPECT_EQ(parse_duration_text("18446744073709551615s 999999999ns"),
              (Duration{18'446'744'073'709'551'615u, 999'999'999}));
    EXPECT_NE(failure_text([] { parse_duration_text("18446744073709551615s 1000000000ns"); }), "<no failure>");
}

// Suffixes multiply by powers of ten, so "16k" is 16,000 and not 16,384. "4g" is 4,000,000,000,
// which still fits in 32 bits.
TEST(NumericValue, AcceptedForms) {
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"16384", 16'384},
        {"0", 0},
        {"4294967295", 4'294'967'295u},
        {R"("16384")", 16'384},
        {R"("+7")", 7},
        {R"("16k")", 16'000},
        {R"("16K")", 16'000},
        {R"("4m")", 4'000'000},
        {R"("4g")", 4'000'000'000u},
        {R"(" 12 ")", 12},
        {R"("\u3000 3k\u00a0")", 3'000},
        {R"("007")", 7},
        {R"("4294967295")", 4'294'967'295u},
        // White space sends the largest count through the trimmed path and its bound check.
        {R"(" 4294967295 ")", 4'294'967'295u},
        {R"("4294967295 ")", 4'294'967'295u},
    };
    for (const auto& [literal, expected] : cases) {
        EXPECT_EQ(read_count(TomlValue{literal}.node()), expected) << literal;
    }
}

// What is quoted depends on the step that fails. "Too large" repeats the text with its blanks, an
// invalid number is quoted without blanks or suffix ("1.5k" gives '1.5'), and a bad suffix is
// shown in lower case. " 4294968k " stands for 4,294,968,000, which is 705 over the limit. An
// integer literal out of range gets the general variant message, unlike the same digits in a text.
TEST(NumericValue, RefusedFormsQuoteTheWrittenText) {
    const std::string kNoVariant = "data did not match any variant of untagged enum NumericVariant";
    const std::pair<std::string, std::string> cases[] = {
        {R"("5g")", "Numeric value '5g' is too large"},
        {R"(" 4294968k ")", "Numeric value ' 4294968k ' is too large"},
        {R"("1.5k")", "Invalid numeric value '1.5'"},
        {R"("k")", "Invalid numeric value ''"},
        {R"("+5k")", "Invalid numeric value ''"},
        {R"("")", "Invalid numeric value ''"},
        {R"("-5")", "Invalid numeric value ''"},
        {R"("4294967296")", "Invalid numeric value '4294967296'"},
        {R"(" 4294967296 ")", "Invalid numeric value '4294967296'"},
        {R"("١٢")", "Invalid numeric value '١٢'"},  // Arabic-Indic digits are numeric, not ASCII
        {R"("12½k")", "Invalid numeric value '12½'"},
        {R"("10 k")", "Invalid suffix ' k' in numeric value"},
        {R"("16KB")", "Invalid suffix 'kb' in numeric value"},
        {R"("16T")", "Invalid suffix 't' in numeric value"},
        {"-1", kNoVariant},
        {"4294967296", kNoVariant},
        {"1.0", kNoVariant},
        {"true", kNoVariant},
        {"[1]", kNoVariant},
        {"{}", kNoVariant},
    };
    for (const auto& [literal, message] : cases) {
        EXPECT_EQ(failure_text([&] { read_count(TomlValue{literal}.node()); }), message) << literal;
    }
}

}  // namespace
}  // namespace admin_cli
