/*
 * Wraps the POSIX close and write calls so that failures come back as error numbers, and turns
 * such numbers into text or an Io error.
 */
#include "core/file_descriptor.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace admin_cli {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close() noexcept {
    const int result = ::close(fd_);
    // Cleared even after a failed close, so that the destructor does not close the same number
    // again.
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

int write_all(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // No progress was made, so looping on could spin forever.
        if (written == 0) return EIO;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string system_error_text(int error_number) {
    return std::strerror(error_number);
}

CoreError io_error(int error_number) {
    return CoreError::io(system_error_text(error_number));
}

}  // namespace admin_cli
