/*
 * Appends lines to the journal under an exclusive lock and reads the whole ones back. Each append
 * makes the directories, opens, locks, writes and closes anew, so nothing is kept between calls
 * and other processes get their turn. Reading takes no lock and instead drops a last line that has
 * no line feed.
 */
#include "journal/journal_file.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace admin_cli {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error_number) {
    throw CoreError::io("Cannot " + what + " the journal " + path + ": " + system_error_text(error_number));
}

// Makes each missing directory above `path` with mode 0700; existing ones are left as they are.
void make_parents(const std::string& path) {
    // Starting at 1 skips the root slash, and the last part is not made: /a/b/j.jsonl gives /a,
    // then /a/b. Accepting EEXIST also covers another run making the directory first.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) fail("make the directory of", path, errno);
    }
}

}  // namespace

void append_journal_line(const std::string& path, std::string_view line) {
    make_parents(path);
    // O_APPEND puts each write at the current end of the file, and O_NOFOLLOW makes the open fail
    // when the last part of the path is a symbolic link.
    const FileDescriptor file{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (file.get() < 0) fail("open", path, errno);
    while (::flock(file.get(), LOCK_EX) != 0)
        if (errno != EINTR) fail("lock", path, errno);
    // The lock goes with the descriptor when it is closed.
    if (const int error = write_all(file.get(), line); error != 0) fail("write to", path, error);
}

std::vector<std::string> read_journal_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file{path, std::ios::binary};
    if (!file) {
        if (errno == ENOENT) return lines;
        fail("read", path, errno);
    }
    std::string line;
    while (std::getline(file, line)) {
        if (file.eof()) break;  // no line feed: cut off
        lines.push_back(std::move(line));
    }
    if (file.bad()) fail("read", path, errno);
    return lines;
}

std::string default_journal_path(const char* xdg_state_home, const char* home) {
    const std::string kFile = "/admin-cli/journal.jsonl";
    // A relative or empty value is passed over and HOME is tried next.
    if (xdg_state_home != nullptr && *xdg_state_home == '/') return xdg_state_home + kFile;
    if (home != nullptr && *home != '\0') return std::string{home} + "/.local/state" + kFile;
    return {};
}

}  // namespace admin_cli
