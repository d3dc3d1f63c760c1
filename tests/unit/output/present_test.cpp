/*
 * Pins the exact output of the present functions for apps, groups, users, tokens and commands
 * without a result, each in a form for people and in JSON, chosen by a bool. Tables and the token
 * block shorten, localize or escape values for reading, while JSON keeps the numbers and text as
 * they are or raises a CoreError. Tests that expect a local time first create a LocalZone, which
 * must outlive the call because it sets the time zone of the whole process. Failures go through
 * expect_error, which compares both the kind and the full text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "core/error.hpp"
#include <nlohmann/json.hpp>
#include "output/present.hpp"
#include "output_local_zone.hpp"

namespace admin_cli {
namespace {

// 9999-12-31T23:59:59Z. In UTC one second more would need a five-digit year, so the date form ends
// here.
constexpr std::uint64_t kLastUtcSecondOf9999 = 253'402'300'799;

// ADD_FAILURE records the missing error without leaving the function. An exception of another type
// is not caught here and fails the test through the framework.
void expect_error(const std::function<void()>& run, ErrorKind kind, const std::string& text) {
    try {
        run();
        ADD_FAILURE() << "no error, expected " << text;
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), kind);
        EXPECT_EQ(error.text(), text);
    }
}

TEST(PresentNothing, ConfirmsUnlessSilent) {
    // The first argument asks for JSON and the second for silence. Silence wins, so even the JSON
    // null is dropped.
    EXPECT_EQ(present_nothing(false, false), "OK\n");
    EXPECT_EQ(present_nothing(true, false), "null\n");
    EXPECT_EQ(present_nothing(false, true), "");
    EXPECT_EQ(present_nothing(true, true), "");
}

AdminAppView sample_app() {
    return {"wiki",           "The Wiki", true, true, "http://127.0.0.1:8080", {"wiki.example", "w.example"},
            {"staff", "ops"}, false};
}

TEST(PresentApps, TableShowsFlagsAndJoinedLists) {
    // With has_icon and allow_tokens false and hidden true, this row shows blanks where the sample
    // shows Y and the reverse. A false flag is a blank cell, not an N.
    AdminAppView bare{"x", "X", false, false, "u", {}, {}, true};
    EXPECT_EQ(present_apps({sample_app(), bare}, false),
              " Name Tok Url                   Hosts                  Groups    Hidden \n"
              "------------------------------------------------------------------------\n"
              " wiki Y   http://127.0.0.1:8080 wiki.example,w.example staff,ops        \n"
              " x        u                                                      Y      \n");
    // An empty list still prints headers and rule, each column being as wide as its header: 4 + 3
    // + 3 + 5 + 6 + 6 and seven blanks make 34.
    EXPECT_EQ(present_apps({}, false),
              " Name Tok Url Hosts Groups Hidden \n"
              "----------------------------------\n");
}

TEST(PresentApps, JsonKeepsDeclaredOrder) {
    // The JSON carries display_name and has_icon, which the table above leaves out, and the keys
    // follow the order of the fields, not the alphabet.
    EXPECT_EQ(present_apps({sample_app()}, true),
              "[\n"
              "  {\n"
              "    \"name\": \"wiki\",\n"
              "    \"display_name\": \"The Wiki\",\n"
              "    \"has_icon\": true,\n"
              "    \"allow_tokens\": true,\n"
              "    \"url\": \"http://127.0.0.1:8080\",\n"
              "    \"hosts\": [\n"
              "      \"wiki.example\",\n"
              "      \"w.example\"\n"
              "    ],\n"
              "    \"allow_groups\": [\n"
              "      \"staff\",\n"
              "      \"ops\"\n"
              "    ],\n"
              "    \"hidden\": false\n"
              "  }\n"
              "]\n");
    EXPECT_EQ(present_apps({}, true), "[]\n");
}

TEST(PresentGroups, TableAndJson) {
    const std::vector<GroupInfo> groups{{"admins", {"alice", "bob"}}, {"empty", {}}};
    EXPECT_EQ(present_groups(groups, false),
              " Group  Users     \n"
              "------------------\n"
              " admins alice,bob \n"
              " empty            \n");
    // Only the quotes and the backslash are escaped; letters beyond ASCII are written as their
    // UTF-8 bytes.
    EXPECT_EQ(present_groups({{"grüne", {"zoë", "\"q\"\\"}}}, true),
              "[\n"
              "  {\n"
              "    \"name\": \"grüne\",\n"
              "    \"users\": [\n"
              "      \"zoë\",\n"
              "      \"\\\"q\\\"\\\\\"\n"
              "    ]\n"
              "  }\n"
              "]\n");
}

// The JSON form is written by hand; nlohmann/json's own pretty writer is the reference for
// every escape it makes.
TEST(PresentGroups, JsonEscapesTextAsTheJsonLibraryDoes) {
    // The text with a NUL passes its length of 5, because a string built from the bare literal
    // would stop after nul.
    std::vector<std::string> texts{
        "",
        "plain",
        "q\"uote",
        "back\\slash",
        "\b\f\n\r\t",
        std::string("nul\0x", 5),
        "\x01\x1f\x7f",
        "caf\xC3\xA9 \xE6\x9D\x8E \xF0\x9F\x98\x80",
        "/slash",
        "\u2028",
    };
    // Texts far past the writer's first guess of the output's size, so that it grows several
    // times and must carry over everything written before.
    texts.push_back(std::string(300'000, 'a'));
    texts.push_back(std::string(70'000, '\x01'));
    std::string accented;
    // Alternates copied bytes with an escaped quote, so that growth can fall between the two kinds
    // of output.
    for (int i = 0; i < 50'000; ++i) accented += "\xC3\xA9\"";
    texts.push_back(accented);
    std::vector<GroupInfo> groups;
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (const auto& text : texts) {
        groups.push_back({text, {text, "x"}});
        // The JSON library turns a braced list into an object only if each element is a pair that
        // starts with a string. The list of users holds plain strings and so stays an array.
        expected.push_back({{"name", text}, {"users", {text, "x"}}});
    }
    // Beyond the library, DEL and the line separator are escaped too, so that a terminal shows them.
    std::string reference = expected.dump(2) + "\n";
    for (const auto& [raw, escaped] : {std::pair{"\x7f", "\\u007f"}, std::pair{"\u2028", "\\u2028"}}) {
        // Searching again from the same place ends, because the replacement holds no raw
        // character. The length comes from the raw text, as DEL is one byte and U+2028 is three.
        for (auto at = reference.find(raw); at != std::string::npos; at = reference.find(raw, at))
            reference.replace(at, std::string_view{raw}.size(), escaped);
    }
    EXPECT_EQ(present_groups(groups, true), reference);

    // Three ways to break UTF-8: a sequence cut off by the end of the text, an encoded surrogate
    // that fails at its second byte, and 0xC0, which can start no valid sequence. The index counts
    // bytes from zero within the one string, so ok before 0xC0 gives 2.
    const struct {
        std::string text;
        const char* report;
    } invalid[] = {
        {"ab\xC3", "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xC3"},
        {"\xED\xA0\x80", "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xA0"},
        {"ok\xC0\xAF", "[json.exception.type_error.316] invalid UTF-8 byte at index 2: 0xC0"},
    };
    for (const auto& c : invalid) {
        expect_error([&] { present_groups({{"g", {c.text}}}, true); }, ErrorKind::InvalidData, c.report);
    }
}

TEST(PresentUsers, TableShowsLocalTimesWithoutFraction) {
    // An active value of 2 shows as Y like any nonzero value would in a flag, and 999,999,999
    // nanoseconds are cut, not rounded up to the next second. A creation time of zero is shown as
    // 1970 here, while CSV leaves it empty.
    const std::vector<UserInfo> users{
        {"alice", 2, UserKind::Reg, {0, 0}, {1'709'290'800, 999'999'999}, {"admins", "staff"}},
        {"svc-backup", 0, UserKind::Svc, {0, 0}, {kLastUtcSecondOf9999 + 1, 5}, {}},
    };
    {
        LocalZone zone{"UTC"};
        EXPECT_EQ(present_users(users, false),
                  " User       Act Kind Groups       Created              Last Login           \n"
                  "----------------------------------------------------------------------------\n"
                  " alice      Y   reg  admins,staff 1970-01-01T00:00:00Z 2024-03-01T11:00:00Z \n"
                  " svc-backup     svc               1970-01-01T00:00:00Z @253402300800        \n");
    }
    {
        // POSIX zone strings count hours west of Greenwich, so CET-1 lies one hour east and prints
        // +01:00. The blocks keep the two zones from overlapping.
        LocalZone zone{"CET-1"};
        EXPECT_EQ(present_users({users[0]}, false),
                  " User  Act Kind Groups       Created                   Last Login                \n"
                  "---------------------------------------------------------------------------------\n"
                  " alice Y   reg  admins,staff 1970-01-01T01:00:00+01:00 2024-03-01T12:00:00+01:00 \n");
    }
}

TEST(PresentUsers, JsonWritesNanosecondsAndActiveAsInteger) {
    // Seconds and nanoseconds are joined into one count: 1 s and 999,999,999 ns give 1999999999.
    // The active value stays 2 instead of becoming a flag.
    const std::vector<UserInfo> users{{"bob", 2, UserKind::Svc, {1'700'000'000, 0}, {1, 999'999'999}, {"g"}}};
    EXPECT_EQ(present_users(users, true),
              "[\n"
              "  {\n"
              "    \"login\": \"bob\",\n"
              "    \"active\": 2,\n"
              "    \"kind\": \"svc\",\n"
              "    \"created\": 1700000000000000000,\n"
              "    \"last_login\": 1999999999,\n"
              "    \"groups\": [\n"
              "      \"g\"\n"
              "    ]\n"
              "  }\n"
              "]\n");
}

TEST(PresentUsers, JsonRefusesWhatItCannotWriteTruthfully) {
    // 18446744073 s + 709551615 ns is the largest count that fits 64 bits.
    UserInfo largest{"max", 1, UserKind::Reg, {18'446'744'073, 709'551'615}, {0, 0}, {}};
    EXPECT_NE(present_users({largest}, true).find("\"created\": 18446744073709551615,"), std::string::npos);

    // One nanosecond more makes 2^64, which would wrap to 0 in 64 bits. The call must raise an
    // error rather than write that false time; the message names the seconds only.
    UserInfo over = largest;
    over.created.nanoseconds += 1;
    expect_error([&] { present_users({over}, true); }, ErrorKind::InvalidData,
                 "time stamp of 18446744073 seconds does not fit into 64-bit nanoseconds");

    UserInfo broken{"bad\xFFname", 1, UserKind::Reg, {0, 0}, {0, 0}, {}};
    expect_error([&] { present_users({broken}, true); }, ErrorKind::InvalidData,
                 "[json.exception.type_error.316] invalid UTF-8 byte at index 3: 0xFF");
}

TEST(PresentToken, BlockWithLocalExpiry) {
    LocalZone zone{"CET-1"};
    EXPECT_EQ(present_token({"tok.en-1", 1'709'290'800}, false),
              "Token\n"
              "-------------------------------\n"
              "tok.en-1\n"
              "-------------------------------\n"
              "Expires: 2024-03-01T12:00:00+01:00\n");
}

TEST(PresentToken, BlockShowsWhatCouldDriveTheTerminalEscapedAndJsonKeepsIt) {
    LocalZone zone{"UTC0"};
    // Escape, bell, carriage return and U+202E could all act on a terminal, so the block spells
    // them out.
    const TokenInfo token{"tok\x1b]52;c;SGVsbG8=\x07\x1b[2J\rOK\u202e", 0};
    EXPECT_EQ(present_token(token, false),
              "Token\n"
              "-------------------------------\n"
              "tok\\u{1b}]52;c;SGVsbG8=\\u{7}\\u{1b}[2J\\rOK\\u{202e}\n"
              "-------------------------------\n"
              "Expires: 1970-01-01T00:00:00Z\n");
    // Parsing the JSON again must give back the same bytes, since programs need the usable token.
    EXPECT_EQ(nlohmann::json::parse(present_token(token, true))["token"], token.token);
}

TEST(PresentToken, JsonIsTokenThenExp) {
    // JSON never turns the expiry into a date, so even the largest 64-bit value passes; the block
    // form refuses it in the next test.
    EXPECT_EQ(present_token({"t", std::numeric_limits<std::uint64_t>::max()}, true),
              "{\n"
              "  \"token\": \"t\",\n"
              "  \"exp\": 18446744073709551615\n"
              "}\n");
}

TEST(PresentToken, RefusesAnExpiryWithoutLocalDate) {
    LocalZone zone{"UTC"};
    // The first two values fit a signed 64-bit integer but lie beyond the year 9999. 2^63 does not
    // fit at all and fails earlier, with a different text.
    const struct {
        std::uint64_t exp;
        const char* text;
    } cases[] = {
        {kLastUtcSecondOf9999 + 1, "Invalid expiration time: timestamp conversion failed"},
        {(std::uint64_t{1} << 63) - 1, "Invalid expiration time: timestamp conversion failed"},
        {std::uint64_t{1} << 63,
         "Invalid expiration time: timestamp number conversion failed: out of range integral type "
         "conversion attempted"},
    };
    for (const auto& c : cases) {
        expect_error([&] { present_token({"t", c.exp}, false); }, ErrorKind::Failed, c.text);
    }
}

}  // namespace
}  // namespace admin_cli
