// The wiping buffer keeps what was appended across every growth, and hands it over whole; a
// wipe leaves zeros in every byte of the storage a secret keeps. (secret_release_test checks
// the storage that is freed.)
#include "core/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

// Reads the storage while the object still holds it, which is what makes the read legal.
bool all_zero(const char* data, std::size_t size) {
    return std::all_of(data, data + size, [](char c) { return c == '\0'; });
}

TEST(SecretString, WipeZeroesEveryByteOfTheStorageItKeeps) {
    // Inline and heap storage; the shorter assignment leaves old bytes behind the end.
    for (const std::string& value : {std::string{"pw-7"}, std::string(300, 'p')}) {
        SecretString secret{std::string{value}};
        secret.buffer().assign("xy");
        const char* data = secret.view().data();
        const std::size_t capacity = secret.buffer().capacity();
        ASSERT_GE(capacity, value.size());
        secret.wipe();
        ASSERT_EQ(secret.view().data(), data) << "the storage must be kept for this check";
        EXPECT_TRUE(all_zero(data, capacity + 1)) << value.size();
        EXPECT_TRUE(secret.view().empty());
    }
}

// A short secret moves by copying its inline bytes: the moved-from object must not keep them.
TEST(SecretString, MovedFromKeepsNoInlineCopy) {
    SecretString from{std::string{"short-pw"}};
    const char* data = from.view().data();
    const SecretString to{std::move(from)};
    EXPECT_EQ(to.view(), "short-pw");
    ASSERT_EQ(from.view().data(), data);  // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_TRUE(all_zero(data, from.buffer().capacity() + 1));

    // Assigned over, the old secret's bytes behind the new, shorter one are gone too.
    SecretString assigned{std::string{"other-pw"}};
    const char* assigned_data = assigned.view().data();
    assigned = SecretString{std::string{"new"}};
    ASSERT_EQ(assigned.view().data(), assigned_data);
    EXPECT_EQ(assigned.view(), "new");
    EXPECT_TRUE(all_zero(assigned_data + 4, assigned.buffer().capacity() - 3));
}

TEST(SecretBuffer, ClearZeroesTheStorageItKeeps) {
    SecretBuffer buffer{64};
    buffer.append("typed before a stop");
    const char* data = buffer.view().data();
    buffer.clear();
    buffer.append("");
    ASSERT_EQ(buffer.view().data(), data);
    EXPECT_TRUE(all_zero(data, 64));
}

}  // namespace
}  // namespace admin_cli
