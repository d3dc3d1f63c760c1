// A saved plan reads back as written, and anything else is refused before it can run.
#include "state/saved_plan.hpp"

#include "failure_report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

const std::string kHash(64, 'a');
const std::string kPrint = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

const SavedPlan kPlan{
    "https://gw.example",
    kHash,
    kPrint,
    {
        {ActionKind::CreateGroup, "ops", ""},
        {ActionKind::CreateServiceUser, "", "ci \"bot\""},
        {ActionKind::AddMember, "ops", "caf\xc3\xa9"},
        {ActionKind::RemoveMember, "ops", ""},
        {ActionKind::DeleteServiceUser, "", "old"},
        {ActionKind::DeleteGroup, "gone", ""},
    },
};

TEST(SavedPlan, WholeTextAndReadBack) {
    const std::string text = saved_plan_text(kPlan);
    EXPECT_EQ(text, R"({
  "actions": [
    {
      "group": "ops",
      "kind": "create_group"
    },
    {
      "kind": "create_service_user",
      "user": "ci \"bot\""
    },
    {
      "group": "ops",
      "kind": "add_member",
      "user": "café"
    },
    {
      "group": "ops",
      "kind": "remove_member",
      "user": ""
    },
    {
      "kind": "delete_service_user",
      "user": "old"
    },
    {
      "group": "gone",
      "kind": "delete_group"
    }
  ],
  "file_hash": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
  "fingerprint": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
  "url": "https://gw.example",
  "version": 1
}
)");
    EXPECT_EQ(read_saved_plan(text), kPlan);
    EXPECT_EQ(read_saved_plan(saved_plan_text({"u", kHash, kPrint, {}})), (SavedPlan{"u", kHash, kPrint, {}}));
}

// A valid document with `actions` (or the whole head) replaced.
std::string document(const std::string& actions, const std::string& head = {}) {
    return "{" +
           (head.empty()
                ? R"("version": 1, "url": "u", "file_hash": ")" + kHash + R"(", "fingerprint": ")" + kPrint + "\""
                : head) +
           R"(, "actions": )" + actions + "}";
}

TEST(SavedPlan, RefusesMalformed) {
    const struct {
        std::string text;
        std::string report;
    } cases[] = {
        {"", R"r(InvalidData("saved plan: not JSON (at byte 1)"))r"},
        {"{\"version\": 1,", R"r(InvalidData("saved plan: not JSON (at byte 15)"))r"},
        {"{\"version\": 1e400}", R"r(InvalidData("saved plan: a number is out of range"))r"},
        {"[]", R"r(InvalidData("saved plan: the document is not an object"))r"},
        {std::string(100, '[') + std::string(100, ']'), R"r(InvalidData("saved plan: nested too deeply"))r"},
        {document("[]",
                  R"("version": 2, "url": "u", "file_hash": ")" + kHash + R"(", "fingerprint": ")" + kPrint + "\""),
         R"r(InvalidData("saved plan: \"version\" is not 1"))r"},
        {document("[]", R"("version": 1, "file_hash": ")" + kHash + R"(", "fingerprint": ")" + kPrint + "\""),
         R"r(InvalidData("saved plan: the document has no \"url\""))r"},
        {document("[]", R"("version": 1, "url": "u", "password": "x", "file_hash": ")" + kHash +
                            R"(", "fingerprint": ")" + kPrint + "\""),
         R"r(InvalidData("saved plan: the document has an unknown member \"password\""))r"},
        {document("[]", R"("version": 1, "url": "u", "file_hash": "abc", "fingerprint": ")" + kPrint + "\""),
         R"r(InvalidData("saved plan: \"file_hash\" is not a SHA-256 digest in hex"))r"},
        {document("[]", R"("version": 1, "url": "u", "file_hash": ")" + kHash + R"(", "fingerprint": )" + "\"" +
                            std::string(64, 'A') + "\""),
         R"r(InvalidData("saved plan: \"fingerprint\" is not a SHA-256 digest in hex"))r"},
        {document("{}"), R"r(InvalidData("saved plan: \"actions\" is not an array"))r"},
        {document("[1]"), R"r(InvalidData("saved plan: action 0 is not an object"))r"},
        {document(R"([{"kind": "rename_group", "group": "g"}])"),
         R"r(InvalidData("saved plan: action 0: unknown kind \"rename_group\""))r"},
        {document(R"([{"kind": "add_member", "group": "g"}])"),
         R"r(InvalidData("saved plan: action 0 has no \"user\""))r"},
        {document(R"([{"kind": "add_member", "group": "g", "user": 7}])"),
         R"r(InvalidData("saved plan: action 0: \"user\" is not a string"))r"},
        {document(R"([{"kind": "delete_group", "group": "g", "user": "u"}])"),
         R"r(InvalidData("saved plan: action 0: delete_group takes no \"user\""))r"},
        {document(R"([{"kind": "create_service_user", "group": "g", "user": "u"}])"),
         R"r(InvalidData("saved plan: action 0: create_service_user takes no \"group\""))r"},
        {document(R"([{"kind": "create_group", "group": "g", "password": "p"}])"),
         R"r(InvalidData("saved plan: action 0 has an unknown member \"password\""))r"},
        {document(R"([{"kind": "delete_group", "group": "g"}, {"kind": "create_group", "group": "g"}])"),
         R"r(InvalidData("saved plan: action 1 is out of order"))r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of([&] { read_saved_plan(c.text); }), c.report) << c.text;
    }
}

}  // namespace
}  // namespace admin_cli
