// Whole-file reading: a FIFO without a writer, a slow writer, the size cap and the failures, each
// reported with the step that failed.
#include "core/file_system.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace admin_cli {
namespace {

namespace fs = std::filesystem;
using Step = FileReadFailure::Step;

class WholeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string, and
        // root_ is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "whole-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(WholeFile, ReadsRegularFilesUpToTheCap) {
    const fs::path path = root_ / "f";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream{path, std::ios::binary} << std::string(100'000, 'x');
    const auto whole = read_whole_file(path, 100'000);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->view(), std::string(100'000, 'x'));

    // The cap is inclusive: 100,000 bytes pass at 100,000 and fail at 99,999. The message counts
    // whole MiB, so this small cap is shown as 0.
    const auto over = read_whole_file(path, 99'999);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().step, Step::read);
    EXPECT_EQ(over.error().description, "file is larger than 0 MiB");

    // This device never reaches an end, so the read can stop only at the cap.
    const auto device = read_whole_file("/dev/zero", 2 * 1024 * 1024);
    ASSERT_FALSE(device.has_value());
    EXPECT_EQ(device.error().description, "file is larger than 2 MiB");
}

TEST_F(WholeFile, FailuresNameTheirStep) {
    const auto missing = read_whole_file(root_ / "missing", 10);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().step, Step::open);
    EXPECT_EQ(missing.error().description, "No such file or directory");

    // Opening a directory for reading succeeds on Linux and the read is what fails, hence the
    // other step than for a missing file.
    const auto directory = read_whole_file(root_, 10);
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().step, Step::read);
    EXPECT_EQ(directory.error().description, "Is a directory");
}

TEST_F(WholeFile, FifoWithoutWriterReadsAsEmpty) {
    const fs::path fifo = root_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain blocking open of a FIFO waits for a writer, so a reader that opened it that way
    // would hang here.
    const auto text = read_whole_file(fifo, 10);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->view(), "");
}

// The writer holds the pipe open but sends nothing for a while, then sends in two pieces.
TEST_F(WholeFile, SlowWriterIsWaitedFor) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([write_end = ends[1]] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(::write(write_end, "url = ", 6), 6);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(::write(write_end, "'u'\n", 4), 4);
        ::close(write_end);
    });
    // The read ends when the writer closes its end; both pieces, 6 + 4 bytes, must be there by
    // then.
    const auto text = read_whole_file("/dev/fd/" + std::to_string(ends[0]), 100);
    // Joined before the assertion below, since a fatal failure returns from the test and
    // destroying a joinable thread terminates the program.
    writer.join();
    ::close(ends[0]);
    ASSERT_TRUE(text.has_value()) << text.error().description;
    EXPECT_EQ(text->view(), "url = 'u'\n");
}

TEST(PathExists, FollowsLinksAndCountsAnythingThatAnswers) {
    EXPECT_TRUE(path_exists("/"));
    EXPECT_TRUE(path_exists("/dev/null"));
    EXPECT_FALSE(path_exists("/nonexistent/anything"));
    EXPECT_FALSE(path_exists(""));
}

}  // namespace
}  // namespace admin_cli
