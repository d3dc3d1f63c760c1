#include "config/file_text.hpp"

#include "core/file_descriptor.hpp"

#include "core/unicode_text.hpp"
#include "core/error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace admin_cli {
namespace {

// A configuration file is a few kilobytes; the cap keeps a path that names a device such
// as /dev/zero from eating memory.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;


CoreError read_failure(const std::string& path, const std::string& message) {
    return CoreError::io("failed to read from file `" + path + "`: " + message);
}

}  // namespace

std::string read_text_file(const std::string& path) {
    // O_NONBLOCK: a FIFO without a writer reads as empty instead of blocking the run.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.get() < 0) {
        throw CoreError::io("failed to open file `" + path + "`: " + system_error_text(errno));
    }
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw read_failure(path, system_error_text(errno));
        }
        if (count == 0) break;
        if (text.size() + static_cast<std::size_t>(count) > kMaxFileSize) {
            throw read_failure(path, "file is larger than 16 MiB");
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    if (!is_valid_utf8(text)) throw read_failure(path, "stream did not contain valid UTF-8");
    return text;
}

}  // namespace admin_cli
