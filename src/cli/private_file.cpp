/*
 * Writes a text to a path and turns each failing step into an error naming the purpose and the
 * path. The steps run in a fixed order on one descriptor: open, type check, mode change, write,
 * close. The text goes in only once the mode is narrowed, and checking the descriptor instead of
 * the path means that the file examined is the file written.
 */
#include "cli/private_file.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace admin_cli {

CoreError not_regular_file(std::string_view what, const std::string& path) {
    return CoreError::failed(std::string{what} + " `" + path +
                             "` is not a regular file; name a regular file or a new one");
}

void write_private_file(const std::string& path, std::string_view text, std::string_view what, PrivateTarget target) {
    // Takes the error number as an argument, so errno is read before building the message can
    // change it.
    const auto failure = [&](int error_number) {
        return CoreError::io("failed to write " + std::string{what} + " `" + path +
                             "`: " + system_error_text(error_number));
    };
    const bool regular_only = target == PrivateTarget::RegularOnly;
    // A FIFO must not hang the run waiting for a reader.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (regular_only ? O_NONBLOCK : 0), 0600);
    if (fd < 0) throw failure(errno);
    FileDescriptor file{fd};
    if (regular_only) {
        struct stat info {};
        if (::fstat(file.get(), &info) != 0) throw failure(errno);
        if (!S_ISREG(info.st_mode)) throw not_regular_file(what, path);
    }
    // An existing file keeps its mode through O_TRUNC.
    if (::fchmod(file.get(), 0600) != 0) throw failure(errno);
    if (const int error = write_all(file.get(), text)) throw failure(error);
    // Closed by hand because some file systems report a failed write only here.
    if (const int error = file.close()) throw failure(error);
}

}  // namespace admin_cli
