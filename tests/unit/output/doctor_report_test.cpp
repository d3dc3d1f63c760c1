#include "output/doctor_report.hpp"

#include <gtest/gtest.h>

namespace admin_cli {
namespace {

const std::vector<CheckRow> kRows = {
    {"configuration", CheckStatus::Ok, "/etc/holvane/client.toml (the default path), client file", "ignored on ok"},
    {"key file", CheckStatus::Warn, "/tmp/odd\nname does not exist", "a run creates it"},
    {"admin call", CheckStatus::Fail, "401 Unauthorized, \"unknown \\\"keyid\"", "name the key"},
    {"TLS", CheckStatus::Fail, "wrong version number", "use http://"},
    {"clock", CheckStatus::Skip, "needs a reply from the gateway", {}},
};

// Quotes stay plain; a backslash stays escaped, so that one before a quote is still told apart.
TEST(DoctorReport, TextRowsAlignAndHintsFollowWarningsAndFailures) {
    EXPECT_EQ(present_checks(kRows, false),
              "configuration  ok    /etc/holvane/client.toml (the default path), client file\n"
              "key file       warn  /tmp/odd\\nname does not exist\n"
              "               hint: a run creates it\n"
              "admin call     fail  401 Unauthorized, \"unknown \\\\\"keyid\"\n"
              "               hint: name the key\n"
              "TLS            fail  wrong version number\n"
              "               hint: use http://\n"
              "clock          skip  needs a reply from the gateway\n"
              "5 checks: 1 ok, 1 warn, 2 fail, 1 skip\n");
}

TEST(DoctorReport, JsonKeepsTheMemberOrderAndNullsMissingHints) {
    EXPECT_EQ(present_checks({kRows[0], kRows[1]}, true),
              "[\n"
              "  {\n"
              "    \"check\": \"configuration\",\n"
              "    \"status\": \"ok\",\n"
              "    \"detail\": \"/etc/holvane/client.toml (the default path), client file\",\n"
              "    \"hint\": null\n"
              "  },\n"
              "  {\n"
              "    \"check\": \"key file\",\n"
              "    \"status\": \"warn\",\n"
              "    \"detail\": \"/tmp/odd\\nname does not exist\",\n"
              "    \"hint\": \"a run creates it\"\n"
              "  }\n"
              "]\n");
    // A path need not be UTF-8; the report still comes out.
    EXPECT_NE(present_checks({{"key file", CheckStatus::Fail, "/tmp/\xff", "x"}}, true).find("\"check\""),
              std::string::npos);
}

}  // namespace
}  // namespace admin_cli
