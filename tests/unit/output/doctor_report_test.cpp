/*
 * Checks the exact report that present_checks builds from a list of check rows, as aligned text
 * or, when its last argument is true, as JSON. The rows supply the statuses, details and hints,
 * while the outlook passed beside them supplies what is said about a run. The tests share one row
 * list and partly pick from it by index, so its order matters.
 */
#include "output/doctor_report.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <utility>

namespace admin_cli {
namespace {

// Rows 0 and 4 are used by index below as the ok and the skipped one. The hint on the ok row must
// not appear in the text, and the line feed in the second detail must show as a backslash and an
// n.
const std::vector<CheckRow> kRows = {
    {"configuration", CheckStatus::Ok, "/etc/holvane/client.toml (the default path), client file", "ignored on ok"},
    {"key file", CheckStatus::Warn, "/tmp/odd\nname does not exist", "a run creates it"},
    {"admin call", CheckStatus::Fail, "401 Unauthorized, \"unknown \\\"keyid\"", "name the key"},
    {"TLS", CheckStatus::Fail, "wrong version number", "use http://"},
    {"clock", CheckStatus::Skip, "needs a reply from the gateway", {}},
};

// Quotes stay plain; a backslash stays escaped, so that one before a quote is still told apart.
TEST(DoctorReport, TextRowsAlignAndHintsFollowWarningsAndFailures) {
    // Names are padded to the longest, configuration with 13 letters, plus two spaces, which is
    // why hints are indented by 15. Statuses take four places plus two.
    EXPECT_EQ(present_checks(kRows, RunOutlook::Fails, false),
              "configuration  ok    /etc/holvane/client.toml (the default path), client file\n"
              "key file       warn  /tmp/odd\\nname does not exist\n"
              "               hint: a run creates it\n"
              "admin call     fail  401 Unauthorized, \"unknown \\\\\"keyid\"\n"
              "               hint: name the key\n"
              "TLS            fail  wrong version number\n"
              "               hint: use http://\n"
              "clock          skip  needs a reply from the gateway\n"
              "5 checks: 1 ok, 1 warn, 2 fail, 1 skip; a run fails\n");
}

// The closing line says what a run does, whatever the counts.
TEST(DoctorReport, ClosingLineSpeaksOfTheRun) {
    // With no warning or failure among these rows, the closing line leaves those counts out; the
    // JSON form lists them as 0.
    const std::vector<CheckRow> rows = {kRows[0], kRows[4]};
    const std::pair<RunOutlook, const char*> cases[] = {
        {RunOutlook::Works, "2 checks: 1 ok, 1 skip; a run works\n"},
        {RunOutlook::Fails, "2 checks: 1 ok, 1 skip; a run fails\n"},
        {RunOutlook::NotTried, "2 checks: 1 ok, 1 skip; whether a run works is not known: no admin call was made\n"},
    };
    for (const auto& [outlook, line] : cases) {
        const std::string text = present_checks(rows, outlook, false);
        // The text ends in a line feed, so the search starts one character before it and finds the
        // one that precedes the closing line.
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), line);
    }
}

// One object for monitoring: the worst status, the run, the counts, and per check an id without
// spaces, its time and the values found, besides the words.
TEST(DoctorReport, JsonIsOneObjectWithVerdictCountsAndValues) {
    CheckRow call{"admin call", CheckStatus::Warn, "401", "name the key"};
    call.time = std::chrono::milliseconds{12};
    // The three values must come out as a number, null and a string. The skipped row has no time,
    // hint or values, which gives null, null and an empty object.
    call.values = {{"http_status", std::int64_t{401}}, {"proxy", {}}, {"subject", std::string{"CN=x"}}};
    EXPECT_EQ(present_checks({kRows[4], call}, RunOutlook::NotTried, true),
              "{\n"
              "  \"verdict\": \"warn\",\n"
              "  \"run\": \"not_tried\",\n"
              "  \"counts\": {\n"
              "    \"ok\": 0,\n"
              "    \"warn\": 1,\n"
              "    \"fail\": 0,\n"
              "    \"skip\": 1\n"
              "  },\n"
              "  \"checks\": [\n"
              "    {\n"
              "      \"id\": \"clock\",\n"
              "      \"check\": \"clock\",\n"
              "      \"status\": \"skip\",\n"
              "      \"time_ms\": null,\n"
              "      \"detail\": \"needs a reply from the gateway\",\n"
              "      \"hint\": null,\n"
              "      \"values\": {}\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"admin_call\",\n"
              "      \"check\": \"admin call\",\n"
              "      \"status\": \"warn\",\n"
              "      \"time_ms\": 12,\n"
              "      \"detail\": \"401\",\n"
              "      \"hint\": \"name the key\",\n"
              "      \"values\": {\n"
              "        \"http_status\": 401,\n"
              "        \"proxy\": null,\n"
              "        \"subject\": \"CN=x\"\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}\n");
    // The verdict follows the rows and not the outlook: a lone ok row gives ok although the run is
    // said to fail. In kRows, fail outweighs the other statuses.
    const std::pair<std::vector<CheckRow>, const char*> verdicts[] = {{{kRows[0]}, "\"verdict\": \"ok\""},
                                                                      {kRows, "\"verdict\": \"fail\""}};
    for (const auto& [rows, verdict] : verdicts)
        EXPECT_NE(present_checks(rows, RunOutlook::Fails, true).find(verdict), std::string::npos) << verdict;
    // A path need not be UTF-8; the report still comes out.
    EXPECT_NE(
        present_checks({{"key file", CheckStatus::Fail, "/tmp/\xff", "x"}}, RunOutlook::Fails, true).find("\"id\""),
        std::string::npos);
}

TEST(DoctorReport, CheckIdsHaveNoSpacesOrCapitals) {
    // A space becomes an underscore and capitals become small letters; clock passes through
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"name resolution", "name_resolution"}, {"TLS", "tls"}, {"key file", "key_file"}, {"clock", "clock"}};
    for (const auto& [check, id] : cases) EXPECT_EQ(check_id(check), id);
}

}  // namespace
}  // namespace admin_cli
