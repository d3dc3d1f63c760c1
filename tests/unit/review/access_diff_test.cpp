// Access gained and lost between two reviews.
#include "review/access_diff.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace admin_cli {
namespace {

// Fills only what the comparison is about; kind, active, creation time and hosts are the same in
// each row.
AccessRow row(std::string user, std::string app, std::string group) {
    return {std::move(user), UserKind::Reg, 1, {}, std::move(app), {}, std::move(group)};
}

TEST(AccessDiff, GainedAndLostTriples) {
    const std::vector<AccessRow> old_rows = {row("alice", "wiki", "ops"), row("bob", "wiki", "ops"),
                                             row("dave", "", "")};
    // The repeated dev row counts as one gain, bob's unchanged row yields nothing, and the rows of
    // dave and carol, which name no app, are neither loss nor gain. Alice's move from ops to dev
    // is one gain plus one loss.
    const std::vector<AccessRow> new_rows = {row("bob", "wiki", "ops"), row("alice", "wiki", "dev"),
                                             row("alice", "wiki", "dev"), row("carol", "", "")};
    const AccessDiff diff = diff_access(old_rows, new_rows);
    EXPECT_EQ(diff.changes, (std::vector<AccessChange>{{"+", "alice", "wiki", "dev"}, {"-", "alice", "wiki", "ops"}}));
    EXPECT_EQ(diff.gained, 1u);
    EXPECT_EQ(diff.lost, 1u);
    EXPECT_TRUE(diff_access(new_rows, new_rows).changes.empty());
}

}  // namespace
}  // namespace admin_cli
