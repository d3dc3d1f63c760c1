/*
 * Checks the exact text that lists and tokens take as CSV, TSV, bare names, JSON Lines, JSON and
 * tables. The helper as() turns a format, an optional column list, a header switch and a safety
 * setting into a ListPresentation, which the present functions receive together with the rows.
 * Expected values are mostly whole strings, so a changed separator, line ending or escape shows up
 * here. The two shared users hold text that strains the formats: a formula, a tab, quotes, a line
 * feed, a backslash and a comma inside a group name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/present.hpp"

namespace admin_cli {
namespace {

// The second user's last_login is one second past 9999-12-31T23:59:59Z, so it has no date form and
// CSV and TSV fall back to @ and the raw seconds.
const std::vector<UserInfo> kUsers = {
    {"=cmd()", 1, UserKind::Svc, {1'709'294'400, 5}, {}, {"ops", "a,b"}},
    {"tab\there \"q\"\nline\\", 0, UserKind::Reg, {0, 0}, {253'402'300'800, 0}, {}},
};

// Column names are resolved against the fields of the user list, so this helper suits
// present_users. The group and app cases below fill a ListPresentation by hand and pick columns by
// index.
ListPresentation as(OutputFormat format, std::optional<std::string> columns = std::nullopt, bool headers = true,
                    CellSafety safety = {}) {
    ListPresentation how;
    how.format = format;
    how.headers = headers;
    how.safety = safety;
    auto selection = parse_selection(listed_fields("user list"), columns, {}, {});
    EXPECT_TRUE(selection.has_value());
    how.selection = *selection;
    return how;
}

TEST(ListFormats, CsvQuotesAsTheRfcSaysAndDefusesFormulas) {
    // A zero time becomes an empty cell. The fallback @253402300800 is defused like =cmd(), since
    // spreadsheets can also read a leading @ as a formula. Groups are joined with commas before
    // quoting, so the cell no longer tells that a,b was one name.
    EXPECT_EQ(present_users(kUsers, as(OutputFormat::Csv)),
              "login,active,kind,created,last_login,groups\r\n"
              "'=cmd(),1,svc,2024-03-01T12:00:00Z,,\"ops,a,b\"\r\n"
              "\"tab\there \"\"q\"\"\nline\\\",0,reg,,'@253402300800,\r\n");
    // The header takes 45 characters with its CR LF, so the slice starts at the first data cell.
    EXPECT_EQ(present_users(kUsers, as(OutputFormat::Csv, std::nullopt, true, {.raw_cells = true})).substr(45, 8),
              "=cmd(),1");
}

TEST(ListFormats, TsvEscapesTabsLineBreaksAndBackslashes) {
    // Double quotes stay as they are here. A raw tab or line feed would shift the columns or split
    // the record, and doubling the backslash keeps real backslashes apart from escapes.
    EXPECT_EQ(present_users(kUsers, as(OutputFormat::Tsv)),
              "login\tactive\tkind\tcreated\tlast_login\tgroups\n"
              "'=cmd()\t1\tsvc\t2024-03-01T12:00:00Z\t\tops,a,b\n"
              "tab\\there \"q\"\\nline\\\\\t0\treg\t\t'@253402300800\t\n");
}

TEST(ListFormats, NamesOnePerLineWithTsvEscapes) {
    // Names are escaped but not defused: =cmd() has no leading apostrophe here.
    EXPECT_EQ(present_users(kUsers, as(OutputFormat::Name)), "=cmd()\ntab\\there \"q\"\\nline\\\\\n");
    EXPECT_EQ(present_users({}, as(OutputFormat::Name)), "");
}

TEST(ListFormats, JsonLinesKeepTheGatewaysValues) {
    // The second shared user cannot serve here: 253402300800 seconds in nanoseconds exceed the 64
    // bits that the JSON form has for a time.
    const std::vector<UserInfo> users{kUsers[0], {"x\ty", 0, UserKind::Reg, {}, {}, {}}};
    EXPECT_EQ(present_users(users, as(OutputFormat::Jsonl)),
              "{\"login\":\"=cmd()\",\"active\":1,\"kind\":\"svc\",\"created\":1709294400000000005,\"last_login\":0,"
              "\"groups\":[\"ops\",\"a,b\"]}\n"
              "{\"login\":\"x\\ty\",\"active\":0,\"kind\":\"reg\",\"created\":0,\"last_login\":0,\"groups\":[]}\n");
    EXPECT_EQ(present_users({}, as(OutputFormat::Jsonl)), "");
}

TEST(ListFormats, ColumnsPickAndOrderFieldsInEveryFormat) {
    const std::vector<UserInfo> one{kUsers[0]};
    const std::string columns = "groups,login";
    // Groups needs 7 columns for ops,a,b and User 6 for =cmd(); three blanks around them make the
    // rule 16 long.
    EXPECT_EQ(present_users(one, as(OutputFormat::Table, columns)),
              " Groups  User   \n"
              "----------------\n"
              " ops,a,b =cmd() \n");
    EXPECT_EQ(present_users(one, as(OutputFormat::Table, columns, false)), " ops,a,b =cmd() \n");
    EXPECT_EQ(present_users(one, as(OutputFormat::Csv, columns)), "groups,login\r\n\"ops,a,b\",'=cmd()\r\n");
    EXPECT_EQ(present_users(one, as(OutputFormat::Csv, columns, false)), "\"ops,a,b\",'=cmd()\r\n");
    EXPECT_EQ(present_users(one, as(OutputFormat::Tsv, "kind", false)), "svc\n");
    // A lone empty cell is written as a pair of quotes, because the record would otherwise be a
    // blank line.
    EXPECT_EQ(present_groups({{"g", {}}},
                             [] {
                                 ListPresentation how;
                                 how.format = OutputFormat::Csv;
                                 how.selection.columns = std::vector<std::size_t>{1};
                                 return how;
                             }()),
              "users\r\n\"\"\r\n");
    EXPECT_EQ(present_users(one, as(OutputFormat::Jsonl, columns)),
              "{\"groups\":[\"ops\",\"a,b\"],\"login\":\"=cmd()\"}\n");
    EXPECT_EQ(present_users(one, as(OutputFormat::Json, "kind")), "[\n  {\n    \"kind\": \"svc\"\n  }\n]\n");
    // A table without headers is as wide as its cells alone.
    EXPECT_EQ(present_users({}, as(OutputFormat::Table, std::nullopt, false)), "");
    EXPECT_EQ(present_apps({{"wiki", "The Wiki", true, false, "u", {}, {}, false}},
                           [] {
                               ListPresentation how;
                               how.selection.columns = std::vector<std::size_t>{1, 2};
                               return how;
                           }()),
              " display_name has_icon \n"
              "-----------------------\n"
              " The Wiki     Y        \n");
}

TEST(ListFormats, TerminalGetsNoRawControlCharacter) {
    const std::vector<GroupInfo> groups{{"a\x1b[31m\tb\nc\xc2\x85", {"\x07"}}};
    const CellSafety terminal{.raw_cells = false, .terminal = true};
    ListPresentation how;
    how.safety = terminal;
    for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::Tsv, OutputFormat::Name, OutputFormat::Jsonl,
                                      OutputFormat::Json, OutputFormat::Table}) {
        how.format = format;
        const std::string text = present_groups(groups, how);
        // U+0085 is the bytes 0xC2 0x85, which both pass this check, hence the separate search
        // after the loop.
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 || c == '\n' || (c == '\r' && format == OutputFormat::Csv) ||
                        (c == '\t' && format == OutputFormat::Tsv))
                << output_format_name(format) << ": " << text;
        }
        EXPECT_EQ(text.find("\xc2\x85"), std::string::npos) << output_format_name(format);
    }
    how.format = OutputFormat::Csv;
    EXPECT_EQ(present_groups(groups, how), "name,users\r\n\"a\\u{1b}[31m\\tb\\nc\\u{85}\",\\u{7}\r\n");
    how.format = OutputFormat::Tsv;
    EXPECT_EQ(present_groups(groups, how), "name\tusers\na\\u{1b}[31m\\tb\\nc\\u{85}\t\\u{7}\n");
}

TEST(ListFormats, TokenAsARecord) {
    const TokenInfo token{"tok", 1'799'905'571};
    // Records keep the expiry as plain seconds, unlike the block for people, which shows a date.
    EXPECT_EQ(present_token(token, OutputFormat::Csv, {}), "token,exp\r\ntok,1799905571\r\n");
    EXPECT_EQ(present_token(token, OutputFormat::Tsv, {}), "token\texp\ntok\t1799905571\n");
    EXPECT_EQ(present_token(token, OutputFormat::Jsonl, {}), "{\"token\":\"tok\",\"exp\":1799905571}\n");
    EXPECT_EQ(present_token(token, OutputFormat::Json, {}), present_token(token, true));
}

}  // namespace
}  // namespace admin_cli
