// A saved plan reads back as written, and anything else is refused, with its place, before it
// can run.
#include "state/saved_plan.hpp"

#include "config/located_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

// Checks the written form of a saved plan from both sides: what saved_plan_text produces must read
// back equal, and text that read_saved_plan refuses must fail with a LocatedError saying why. The
// tests share kPlan, which holds one action of each kind a plan file may carry. The edit test
// starts from its written text and alters one piece at a time, while the malformed cases are
// mostly built by document(), whose fixed line layout makes the expected line numbers predictable.
const std::string kHash(64, 'a');
// Differs from kHash though both are 64 hex digits, so a reader that put one in the other's field
// would fail the round trip.
const std::string kPrint = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The actions stand in an order the reader accepts, since a group creation after a group deletion
// is refused as out of order. The names carry a quote and a two-byte UTF-8 character to exercise
// escaping. An empty string means two things here: for RemoveMember it is a real, empty user name,
// while for DeleteGroup it marks a field that kind does not use, and no "user" is written.
const SavedPlan kPlan{
    "https://gw.example",
    kHash,
    kPrint,
    {{"gone", "ops"}, {"ci \"bot\"", "old"}},
    {"mass-removal:12", "app-group:gone"},
    {
        {ActionKind::CreateGroup, "ops", ""},
        {ActionKind::CreateServiceUser, "", "ci \"bot\""},
        {ActionKind::AddMember, "ops", "caf\xc3\xa9"},
        {ActionKind::RemoveMember, "ops", ""},
        {ActionKind::DeleteServiceUser, "", "old"},
        {ActionKind::DeleteGroup, "gone", ""},
    },
};

// Equality alone would not notice a change of layout, so the text is checked too: two-space
// indents, members sorted by name, hence "acknowledged" first and "version" last, and a closing
// newline. The edits in the next test search for this exact layout.
TEST(SavedPlan, ReadsBackAsWritten) {
    const std::string text = saved_plan_text(kPlan);
    EXPECT_EQ(read_saved_plan(text), kPlan);
    EXPECT_TRUE(text.starts_with("{\n  \"acknowledged\": [\n    \"mass-removal:12\",")) << text;
    EXPECT_NE(text.find("\n  \"version\": 2\n}\n"), std::string::npos) << text;
    const SavedPlan empty{"u", kHash, kPrint, {}, {}, {}};
    EXPECT_EQ(read_saved_plan(saved_plan_text(empty)), empty);
    EXPECT_TRUE(looks_like_saved_plan(text));
    // Near misses: nothing at all, a TOML state file, JSON with another version, and JSON that is
    // not an object.
    for (const auto* other : {"", "[groups.ops]\nmembers = []\n", "{\"version\": 1}", "[1]"}) {
        EXPECT_FALSE(looks_like_saved_plan(other)) << other;
    }
}

// The hash covers what a reviewer approves: any edit of an action, the scope or the
// acknowledged guards, or a cut at an action's boundary, is refused.
TEST(SavedPlan, AnEditedOrCutPlanIsRefused) {
    const std::string text = saved_plan_text(kPlan);
    // Each edit leaves well-formed JSON with its actions still in order, so only the hash can give
    // it away. The last one takes the comma before the object as well; leaving it behind would end
    // in a syntax error instead.
    const struct {
        std::string from;
        std::string to;
    } edits[] = {
        {"\"user\": \"old\"", "\"user\": \"alice\""},
        {"\"mass-removal:12\"", "\"mass-removal:99\""},
        {"\"gone\",\n      \"ops\"", "\"ops\""},
        {",\n    {\n      \"group\": \"gone\",\n      \"kind\": \"delete_group\"\n    }", ""},
    };
    for (const auto& edit : edits) {
        std::string edited = text;
        const auto at = edited.find(edit.from);
        // Stops the test if the written layout has changed, as replace() at npos would throw
        // std::out_of_range.
        ASSERT_NE(at, std::string::npos) << edit.from;
        edited.replace(at, edit.from.size(), edit.to);
        try {
            read_saved_plan(edited);
            ADD_FAILURE() << "read: " << edit.to;
        } catch (const LocatedError& error) {
            EXPECT_NE(error.text().find("\"actions_hash\" does not match"), std::string::npos) << error.text();
        }
    }
}

// One member a line, so that the line of a failure says which member it is.
std::string document(const std::string& actions, const std::string& version = "2", const std::string& extra = {}) {
    return "{\n\"version\": " + version + ",\n\"url\": \"u\",\n\"file_hash\": \"" + kHash + "\",\n\"fingerprint\": \"" +
           kPrint + "\",\n\"scope\": {\"groups\": [\"g\"], \"service_users\": []},\n\"acknowledged\": [],\n" +
           "\"actions\": " + actions + ",\n\"actions_hash\": \"" + kHash + "\"" + extra + "\n}";
}

TEST(SavedPlan, RefusesMalformedWithThePlace) {
    const struct {
        std::string text;
        std::uint32_t line;
        std::uint32_t column;
        std::string message;
    } cases[] = {
        {"", 1, 1, "not JSON: syntax error"},
        {"{\"version\": 2,", 1, 15, "not JSON: syntax error"},
        {"[]", 1, 1, "the document is not an object"},
        {std::string(100, '[') + std::string(100, ']'), 1, 1, "nested too deeply"},
        {document("[]", "1e400"), 2, 16, "number out of range: \"1e400\""},
        {document("[]", "18446744073709551616"), 2, 1, "\"version\" is not 2"},
        {document("[]", "1"), 2, 1, "\"version\" is not 2 (a plan saved by another version: make the plan again)"},
        {document("[]", "2", ",\n\"actions\": []"), 10, 1, "member \"actions\" given twice"},
        {document(R"([{"kind": "create_group", "group": "g", "group": "h"}])"), 8, 52, "member \"group\" given twice"},
        {document("[]", "2", ",\n\"password\": \"x\""), 10, 1, "the document has an unknown member \"password\""},
        {document("{}"), 8, 1, "\"actions\" is not an array"},
        {document("[1]"), 8, 14, "action 0 is not an object"},
        {document(R"([{"kind": "rename_group", "group": "g"}])"), 8, 13, "action 0: unknown kind \"rename_group\""},
        // Offboarding's kinds never come from a file.
        {document(R"([{"kind": "lock_user", "user": "u"}])"), 8, 13, "action 0: unknown kind \"lock_user\""},
        {document(R"([{"kind": "invalidate_user", "user": "u"}])"), 8, 13,
         "action 0: unknown kind \"invalidate_user\""},
        {document(R"([{"kind": "delete_user", "user": "u"}])"), 8, 13, "action 0: unknown kind \"delete_user\""},
        {document(R"([{"kind": "add_member", "group": "g"}])"), 8, 13, "action 0 has no \"user\""},
        {document(R"([{"kind": "add_member", "group": "g", "user": 7}])"), 8, 13, "action 0: \"user\" is not a string"},
        {document(R"([{"kind": "delete_group", "group": "g", "user": "u"}])"), 8, 13,
         "action 0: delete_group takes no \"user\""},
        {document(R"([{"kind": "create_group", "group": "g", "password": "p"}])"), 8, 13,
         "action 0 has an unknown member \"password\""},
        {document(
             "[\n{\"kind\": \"delete_group\", \"group\": \"g\"},\n{\"kind\": \"create_group\", \"group\": \"g\"}]"),
         10, 1, "action 1 is out of order"},
        {document("[]"), 9, 1, "\"actions_hash\" does not match"},
    };
    for (const auto& c : cases) {
        try {
            read_saved_plan(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const LocatedError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::InvalidData);
            const std::string place =
                "saved plan, line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
            // Only the start of the text is compared, so a case may leave out the tail of a
            // message, such as the parser's own details after "syntax error".
            EXPECT_EQ(error.text().substr(0, place.size() + c.message.size()), place + c.message) << c.text;
            EXPECT_EQ(error.line(), c.line) << c.text;
        }
    }
}

}  // namespace
}  // namespace admin_cli
