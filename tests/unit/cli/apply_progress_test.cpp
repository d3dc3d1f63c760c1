#include "cli/apply_progress.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace admin_cli {
namespace {

// A pipe whose reading end collects what was written, or is closed as a reader that went away.
struct Pipe {
    Pipe() {
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    std::string drain() {
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
        return text;
    }
    void close_reader() {
        ::close(fds[0]);
        fds[0] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(Progress, LinesGoOutAsEachItemEndsAndCountsStayOnOneTerminalLine) {
    struct Case {
        const char* name;
        bool counts_shown;
        const char* lines;
        const char* counts;
    };
    const Case cases[] = {
        {"not a terminal", false, "plan\ndone: a\nfailed: b\n", "stopped\n"},
        {"terminal", true, "plan\ndone: a\nfailed: b\n",
         // cleared before each line and at the end; a note goes above the counts, which follow it
         "\r\x1b[K1/3: 1 done\r\x1b[K\r\x1b[K2/3: 1 done, 1 failed\r\x1b[Kstopped\n\r\x1b[K2/3: 1 done, 1 failed"
         "\r\x1b[K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe lines;
        Pipe counts;
        {
            Progress progress(3, lines.fds[1], counts.fds[1], c.counts_shown);
            EXPECT_TRUE(progress.lines("plan\n"));
            EXPECT_TRUE(progress.finished("done", "done: a\n"));
            EXPECT_TRUE(progress.finished("failed", "failed: b\n"));
            progress.note("stopped");
            EXPECT_EQ(progress.written(), c.lines);
        }
        EXPECT_EQ(lines.drain(), c.lines);
        EXPECT_EQ(counts.drain(), c.counts);
    }
}

TEST(Progress, ALineThatCannotGoOutIsLostAndNoMoreAreWritten) {
    std::signal(SIGPIPE, SIG_IGN);  // as the program does, so a closed pipe is an error to see
    Pipe lines;
    Pipe counts;
    Progress progress(2, lines.fds[1], counts.fds[1], false);
    EXPECT_TRUE(progress.finished("done", "done: a\n"));
    lines.close_reader();
    EXPECT_FALSE(progress.finished("done", "done: b\n"));
    EXPECT_TRUE(progress.lines_lost());
    EXPECT_FALSE(progress.lines("more\n"));
    EXPECT_EQ(progress.written(), "done: a\n");
}

TEST(Progress, WithoutLinesOnlyTheCountsShow) {
    Pipe counts;
    {
        Progress progress(1, kNoLines, counts.fds[1], true);
        EXPECT_TRUE(progress.finished("done", "done: a\n"));
    }
    EXPECT_EQ(counts.drain(), "\r\x1b[K1/1: 1 done\r\x1b[K");
}

}  // namespace
}  // namespace admin_cli
