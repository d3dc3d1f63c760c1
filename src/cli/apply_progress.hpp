#pragma once
// How far a long run of changes has got, told as it goes rather than only at its end, so that
// an account of what was done survives a run cut off before its report. Each finished item's
// line goes out at once to the lines' descriptor; on a terminal, a line with the counts is kept
// up to date in place below them. Used by every command that makes many calls in a row.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace admin_cli {

inline constexpr int kNoLines = -1;

class Progress {
  public:
    // Lines go to `lines_fd` (none with kNoLines); the counts to `counts_fd` when it is a terminal.
    Progress(std::size_t total, int lines_fd, int counts_fd);
    Progress(std::size_t total, int lines_fd, int counts_fd, bool counts_shown);
    // Clears the counts, so that what follows starts on a clean line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Text for the lines' descriptor as it is; false when it could not be written there (its
    // reader is gone), after which no more lines are written.
    bool lines(std::string_view text);
    // An item ended as `outcome` ("done", "failed"...); `line` is its line with its line feed,
    // already terminal-safe. False as for lines().
    bool finished(std::string_view outcome, std::string_view line);
    // A line of its own on the counts' descriptor, terminal or not, such as why the run stops.
    void note(std::string_view line);

    // What lines() and finished() wrote, in order.
    const std::string& written() const { return written_; }
    bool lines_lost() const { return lost_; }

  private:
    void clear_counts();
    void draw_counts();

    std::size_t total_;
    int lines_fd_;
    int counts_fd_;
    bool counts_shown_;
    bool counts_drawn_ = false;
    bool lost_ = false;
    std::string written_;
    std::size_t finished_ = 0;
    std::vector<std::pair<std::string, std::size_t>> outcomes_;  // in the order first seen
};

}  // namespace admin_cli
