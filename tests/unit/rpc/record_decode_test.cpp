#include "core/error.hpp"
#include "rpc/record_decode.hpp"
#include "rpc/timestamp_decode.hpp"

#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace admin_cli {
namespace {

using nlohmann::json;

Duration stamp_of(const std::string& json_text) {
    return decode_timestamp(json::parse(json_text), "t");
}

TEST(TimestampDecode, AcceptsEveryForm) {
    struct Case {
        const char* json_text;
        Duration expected;
    };
    const Case cases[] = {
        {"0", {0, 0}},
        {"1700000000123456789", {1700000000, 123456789}},
        {"18446744073709551615", {18446744073, 709551615}},
        {R"("1700000000000000000")", {1700000000, 0}},
        {R"("+1500000000")", {1, 500000000}},
        {"1.5", {1, 500000000}},
        {"1e3", {1000, 0}},
        {"1700000000.25", {1700000000, 250000000}},
        {"0.0", {0, 0}},
        {"-0.0", {0, 0}},
        {R"("1970-01-01T00:00:00Z")", {0, 0}},
        {R"("2023-11-14T22:13:20Z")", {1700000000, 0}},
        {R"("2023-11-14t22:13:20.5z")", {1700000000, 500000000}},
        {R"("2023-11-14 23:13:20.123456789123+01:00")", {1700000000, 123456789}},
        {R"("2023-11-14T20:43:20-01:30")", {1700000000, 0}},
        {R"("2024-02-29T00:00:00Z")", {1709164800, 0}},
        {R"("1970-01-01T00:30:00+00:30")", {0, 0}},
        {"[5, 7]", {5, 7}},
        {"[5, 1500000000]", {6, 500000000}},
        {"[5, 4294967295]", {9, 294967295}},
        {"[18446744073709551615, 999999999]", {18446744073709551615ULL, 999999999}},
    };
    for (const auto& c : cases) EXPECT_EQ(stamp_of(c.json_text), c.expected) << c.json_text;
}

TEST(TimestampDecode, RefusesBadFormsAndRanges) {
    struct Case {
        const char* json_text;
        const char* message;
    };
    const char* const bad_text = "t: expected an RFC 3339 date and time such as 2024-01-31T12:00:00Z";
    const Case cases[] = {
        {"-5", "t: time stamp must not be negative"},
        {"-1.5", "t: time stamp in seconds is negative or out of range"},
        {"1.8446744073709552e19", "t: time stamp in seconds is negative or out of range"},
        {"1e300", "t: time stamp in seconds is negative or out of range"},
        {"null", "t: expected a time stamp, found null"},
        {"true", "t: expected a time stamp, found boolean"},
        {"{}", "t: expected a time stamp, found object"},
        {R"("18446744073709551616")", "t: time stamp in nanoseconds does not fit into 64 bits"},
        {R"("")", bad_text},
        {R"("+")", bad_text},
        {R"("-5")", bad_text},
        {R"("++5")", bad_text},
        {R"("2023-02-29T00:00:00Z")", bad_text},
        {R"("2023-11-14T24:00:00Z")", bad_text},
        {R"("2023-11-14T22:13:20")", bad_text},
        {R"("2023-11-14T22:13:20.Z")", bad_text},
        {R"("2023-11-14T22:13:20Z ")", bad_text},
        {R"("2023-11-14")", bad_text},
        {R"("1969-12-31T23:59:59Z")", "t: date and time lies before 1970-01-01T00:00:00Z"},
        {R"("1970-01-01T00:00:00+00:01")", "t: date and time lies before 1970-01-01T00:00:00Z"},
        {"[1]", "t: expected [seconds, nanoseconds] with exactly two elements"},
        {"[1, 2, 3]", "t: expected [seconds, nanoseconds] with exactly two elements"},
        {"[-1, 0]", "t: expected [seconds, nanoseconds] as two non-negative integers"},
        {"[1.5, 0]", "t: expected [seconds, nanoseconds] as two non-negative integers"},
        {R"(["1", 0])", "t: expected [seconds, nanoseconds] as two non-negative integers"},
        {"[1, 4294967296]", "t: nanoseconds do not fit into 32 bits"},
        {"[18446744073709551615, 1000000000]", "t: seconds overflow when the nanoseconds carry into them"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { stamp_of(c.json_text); }), "InvalidData(\"" + std::string(c.message) + "\")")
            << c.json_text;
    }
}

const char* const kUser = R"({"login":"alice","active":2,"kind":"svc","created":1700000000000000000,)"
                          R"("last_login":"2023-11-14T22:13:20Z","groups":["b","a"],"extra":{"x":[1]}})";

TEST(RecordDecode, DecodesRecordsFromObjectsAndArrays) {
    auto users = decode_user_list(json::parse(std::string("[") + kUser + R"(,["bob",0,"reg",[1,0],1e-9,[]]])"));
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0], (UserInfo{"alice", 2, UserKind::Svc, {1700000000, 0}, {1700000000, 0}, {"b", "a"}}));
    EXPECT_EQ(users[1], (UserInfo{"bob", 0, UserKind::Reg, {1, 0}, {0, 1}, {}}));

    auto apps = decode_app_list(json::parse(
        R"([{"hidden":true,"allow_groups":["g"],"hosts":["h1","h2"],"url":"https://a/","allow_tokens":false,)"
        R"("has_icon":true,"display_name":"App","name":"app"},["n","d",false,true,"u",[],[],false]])"));
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (AdminAppView{"app", "App", true, false, "https://a/", {"h1", "h2"}, {"g"}, true}));
    EXPECT_EQ(apps[1], (AdminAppView{"n", "d", false, true, "u", {}, {}, false}));

    EXPECT_EQ(decode_group_list(json::parse(R"([{"name":"g","users":["u2","u1"]},["h",[]]])")),
              (std::vector<GroupInfo>{{"g", {"u2", "u1"}}, {"h", {}}}));
    EXPECT_EQ(decode_token_info(json::parse(R"({"token":"t","exp":18446744073709551615})")),
              (TokenInfo{"t", 18446744073709551615ULL}));
    EXPECT_EQ(decode_token_info(json::parse(R"(["t",5])")), (TokenInfo{"t", 5}));
    EXPECT_TRUE(decode_user_list(json::array()).empty());
    EXPECT_TRUE(decode_app_list(json::array()).empty());
    EXPECT_TRUE(decode_group_list(json::array()).empty());
}

TEST(RecordDecode, ResultShapesOfMethodsWithoutRecords) {
    EXPECT_NO_THROW(decode_nothing(nullptr));
    EXPECT_NO_THROW(decode_empty(json::parse(R"({"anything":1})")));
    EXPECT_NO_THROW(decode_empty(json::array()));
    struct Case {
        std::function<void()> action;
        const char* report;
    };
    const Case cases[] = {
        {[] { decode_nothing(json::object()); }, R"(InvalidData("result: expected null, found object"))"},
        {[] { decode_nothing(false); }, R"(InvalidData("result: expected null, found boolean"))"},
        {[] { decode_empty(nullptr); }, R"(InvalidData("result: expected an object or an empty array, found null"))"},
        {[] { decode_empty(json::parse("[1]")); },
         R"(InvalidData("result: expected an object or an empty array, found array"))"},
        {[] { decode_user_list(json::object()); }, R"(InvalidData("result: expected an array, found object"))"},
        {[] { decode_token_info(nullptr); }, R"(InvalidData("result: expected an object or an array, found null"))"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.action), c.report);
}

TEST(RecordDecode, NamesTheFieldItRefuses) {
    struct Case {
        const char* member;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"active", "256", "result[0].active: expected an integer from 0 to 255, found 256"},
        {"active", "-1", "result[0].active: expected an integer from 0 to 255, found -1"},
        {"active", "1.0", "result[0].active: expected an integer from 0 to 255, found number"},
        {"active", "true", "result[0].active: expected an integer from 0 to 255, found boolean"},
        {"kind", R"("admin")", R"(result[0].kind: unknown user kind, expected \"reg\" or \"svc\")"},
        {"kind", R"("REG")", R"(result[0].kind: unknown user kind, expected \"reg\" or \"svc\")"},
        {"kind", "1", "result[0].kind: expected a user kind, found number"},
        {"created", "-5", "result[0].created: time stamp must not be negative"},
        {"last_login", "null", "result[0].last_login: expected a time stamp, found null"},
        {"groups", R"(["a",1])", "result[0].groups[1]: expected a string, found number"},
        {"groups", R"("a")", "result[0].groups: expected an array of strings, found string"},
        {"login", "null", "result[0].login: expected a string, found null"},
    };
    for (const auto& c : cases) {
        json user = json::parse(kUser);
        user[c.member] = json::parse(c.value);
        EXPECT_EQ(failure_of([&] { decode_user_list(json::array({user})); }),
                  "InvalidData(\"" + std::string(c.message) + "\")")
            << c.member << " = " << c.value;
    }
    json missing = json::parse(kUser);
    missing.erase("last_login");
    EXPECT_EQ(failure_of([&] { decode_user_list(json::array({missing})); }),
              R"(InvalidData("result[0]: missing field `last_login`"))");
    EXPECT_EQ(failure_of([] { decode_group_list(json::parse(R"([["g"]])")); }),
              R"(InvalidData("result[0]: expected an array of 2 fields, found 1 elements"))");
    EXPECT_EQ(failure_of([] { decode_group_list(json::parse(R"([["g",[],3]])")); }),
              R"(InvalidData("result[0]: expected an array of 2 fields, found 3 elements"))");
    EXPECT_EQ(failure_of([] { decode_app_list(json::parse(R"([{"name":"a"}])")); }),
              R"(InvalidData("result[0]: missing field `display_name`"))");
    EXPECT_EQ(failure_of([] { decode_token_info(json::parse(R"({"token":"t","exp":-1})")); }),
              R"(InvalidData("result.exp: expected a non-negative integer, found -1"))");
    EXPECT_EQ(failure_of([] { decode_token_info(json::parse(R"({"token":"t","exp":1.5})")); }),
              R"(InvalidData("result.exp: expected a non-negative integer, found number"))");
}

}  // namespace
}  // namespace admin_cli
