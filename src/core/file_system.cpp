#include "core/file_system.hpp"

#include "core/file_descriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace admin_cli {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

std::unexpected<FileReadFailure> failure(FileReadFailure::Step step, std::string description) {
    return std::unexpected{FileReadFailure{step, std::move(description)}};
}

// The read buffer, wiped on every way out: it held part of the file.
struct Chunk {
    char bytes[16 * 1024];
    ~Chunk() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

}  // namespace

bool path_exists(const std::string& path) noexcept {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::expected<SecretString, FileReadFailure> read_whole_file(const std::string& path, std::size_t max_size) {
    using Step = FileReadFailure::Step;
    // O_NONBLOCK for the open only: opening a FIFO that has no writer would otherwise wait for one.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.get() < 0) return failure(Step::open, system_error_text(errno));
    // Blocking reads from here: a writer that is slow to start is waited for, while a FIFO
    // without any writer still reads as end of file.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        return failure(Step::read, system_error_text(errno));
    }

    struct stat status {};
    const bool sized = ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
    SecretBuffer text{sized ? std::min(static_cast<std::size_t>(status.st_size), max_size) + 1 : 4096};
    Chunk chunk;
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk.bytes, sizeof chunk.bytes);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure(Step::read, system_error_text(errno));
        }
        if (count == 0) break;
        const auto got = static_cast<std::size_t>(count);
        if (got > max_size - text.size()) {
            return failure(Step::read, "file is larger than " + std::to_string(max_size / kMiB) + " MiB");
        }
        text.append({chunk.bytes, got});
    }
    return text.take();
}

}  // namespace admin_cli
