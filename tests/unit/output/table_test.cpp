/*
 * Checks how render_table lays out headers and rows as text, and that it refuses a row whose cell
 * count differs from the headers. Column widths count terminal columns, not bytes or characters,
 * and that governs most cases. Each case is a row of a table whose name is printed when its
 * comparison fails.
 */
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "output/table.hpp"

namespace admin_cli {
namespace {

// The headers are views, so the text behind them must outlive the case; string literals do.
struct TableCase {
    const char* name;
    std::vector<std::string_view> headers;
    std::vector<TableRow> rows;
    std::string expected;
};

TEST(RenderTable, LaysOutCellsByDisplayWidth) {
    const TableCase cases[] = {
        {"one group",
         {"Group", "Users"},
         {{"admins", "alice,bob"}},
         " Group  Users     \n"
         "------------------\n"
         " admins alice,bob \n"},
        {"empty list",
         {"Group", "Users"},
         {},
         " Group Users \n"
         "-------------\n"},
        {"empty cells keep the widths",
         {"Name", "Hosts", "Hidden"},
         {{"a", "", ""}, {"", "h.example", "Y"}},
         " Name Hosts     Hidden \n"
         "-----------------------\n"
         " a                     \n"
         "      h.example Y      \n"},
        {"wide characters count two columns",
         {"Group", "Users"},
         {{"管理者", "ｂｏｂ"}, {"ops", "x"}},
         " Group  Users  \n"
         "---------------\n"
         " 管理者 ｂｏｂ \n"
         " ops    x      \n"},
        {"combining marks count no column",
         {"User", "Kind"},
         {{"Zoe\xCC\x88lle", "reg"}},
         " User   Kind \n"
         "-------------\n"
         " Zoe\xCC\x88lle reg  \n"},
        {"line feeds split a row, shorter cells continue blank",
         {"Group", "Users", "X"},
         {{"a\nlonger", "u", "1\n2\n3"}, {"b", "v", ""}},
         " Group  Users X \n"
         "----------------\n"
         " a      u     1 \n"
         " longer       2 \n"
         "              3 \n"
         " b      v       \n"},
        {"a trailing line feed adds a blank line",
         {"G", "U"},
         {{"a\n", "b"}},
         " G U \n"
         "-----\n"
         " a b \n"
         "     \n"},
        {"control characters and broken UTF-8 show as one replacement column",
         {"Name", "Url"},
         {{"a\x1b[2Jb", "x\ty\rz\xFF"}},
         " Name   Url    \n"
         "---------------\n"
         " a\xEF\xBF\xBD[2Jb x\xEF\xBF\xBDy\xEF\xBF\xBDz\xEF\xBF\xBD \n"},
        {"C1 controls and DEL are controls too",
         {"Name"},
         {{"a\u0085b\u009b2J\x7f"}},
         " Name    \n"
         "---------\n"
         " a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "2J\xEF\xBF\xBD \n"},
        {"characters that reorder or hide text show escaped, in columns of their escape's width",
         {"User", "Kind"},
         {{"bidi\u202eNIMDA", "reg"}, {"ad\u200bmin\n\u2066x\u2028y", "\u4e2d"}},
         " User               Kind \n"
         "-------------------------\n"
         " bidi\\u{202e}NIMDA  reg  \n"
         " ad\\u{200b}min      \u4e2d   \n"
         " \\u{2066}x\\u{2028}y      \n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_table(c.headers, c.rows), c.expected) << c.name;
    }
}

TEST(RenderTable, RefusesRowsOfTheWrongLength) {
    try {
        // The first row is right and the second is short, so checking only the first would not be
        // enough.
        render_table({"A", "B"}, {{"1", "2"}, {"3"}});
        FAIL() << "no error";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Failed);
        EXPECT_EQ(error.text(), "table row has 1 cells, expected 2");
    }
}

}  // namespace
}  // namespace admin_cli
