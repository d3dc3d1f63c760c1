// The wiping buffer keeps what was appended across every growth, and hands it over whole.
#include "core/secret.hpp"

#include <gtest/gtest.h>

#include <string>

namespace admin_cli {
namespace {

TEST(SecretBuffer, KeepsEveryPieceAcrossGrowth) {
    SecretBuffer buffer{4};
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        const std::string piece(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
        buffer.append(piece);
        buffer.push_back('|');
        expected += piece + '|';
        ASSERT_EQ(buffer.view(), expected) << i;
    }
    const SecretString taken = buffer.take();
    EXPECT_EQ(taken.view(), expected);
    EXPECT_EQ(buffer.size(), 0u);
    buffer.append("again");
    EXPECT_EQ(buffer.view(), "again");
}

// The prompt asks again after a stop: what was typed before must not lead the new line.
TEST(SecretBuffer, ClearStartsAgainEmpty) {
    SecretBuffer buffer{4};
    buffer.append("first attempt");
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    buffer.append("second");
    EXPECT_EQ(buffer.take().view(), "second");
}

}  // namespace
}  // namespace admin_cli
