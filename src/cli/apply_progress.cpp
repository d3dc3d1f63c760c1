#include "cli/apply_progress.hpp"

#include "core/file_descriptor.hpp"

#include <unistd.h>

namespace admin_cli {
namespace {

// Back to the start of the line and erase it.
constexpr std::string_view kClearLine = "\r\x1b[K";

}  // namespace

Progress::Progress(std::size_t total, int lines_fd, int counts_fd)
    : Progress(total, lines_fd, counts_fd, ::isatty(counts_fd) == 1) {}

Progress::Progress(std::size_t total, int lines_fd, int counts_fd, bool counts_shown)
    : total_(total), lines_fd_(lines_fd), counts_fd_(counts_fd), counts_shown_(counts_shown) {}

Progress::~Progress() {
    clear_counts();
}

bool Progress::lines(std::string_view text) {
    if (lines_fd_ == kNoLines || text.empty()) return !lost_;
    if (lost_) return false;
    // The counts may share the terminal with the lines: out of their way first.
    clear_counts();
    if (write_all(lines_fd_, text) != 0) {
        lost_ = true;
        return false;
    }
    written_ += text;
    return true;
}

bool Progress::finished(std::string_view outcome, std::string_view line) {
    ++finished_;
    auto found = outcomes_.begin();
    while (found != outcomes_.end() && found->first != outcome) ++found;
    if (found == outcomes_.end())
        outcomes_.emplace_back(std::string{outcome}, 1);
    else
        ++found->second;
    const bool written = lines(line);
    draw_counts();
    return written;
}

// Standard error gone (a closed pipe, a hung-up terminal) must not stop the changes: the note
// is lost, the run and its report are not.
void Progress::note(std::string_view line) {
    clear_counts();
    (void)write_all(counts_fd_, std::string{line} + "\n");
    draw_counts();
}

void Progress::clear_counts() {
    if (!counts_drawn_) return;
    (void)write_all(counts_fd_, kClearLine);
    counts_drawn_ = false;
}

void Progress::draw_counts() {
    if (!counts_shown_ || finished_ == 0) return;
    std::string text = std::string{kClearLine} + std::to_string(finished_) + "/" + std::to_string(total_) + ":";
    for (std::size_t i = 0; i < outcomes_.size(); ++i)
        text += (i == 0 ? " " : ", ") + std::to_string(outcomes_[i].second) + " " + outcomes_[i].first;
    (void)write_all(counts_fd_, text);
    counts_drawn_ = true;
}

}  // namespace admin_cli
