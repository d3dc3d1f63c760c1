#pragma once
// Small POSIX helpers shared by the code that touches files and the terminal directly.

#include "core/error.hpp"

#include <string>
#include <string_view>

namespace admin_cli {

// Owns one open file descriptor and closes it on every way out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const noexcept { return fd_; }
    // Closes now and returns 0 or the error number, which can carry a delayed write failure.
    int close() noexcept;

  private:
    int fd_;
};

// Writes all of `text`, retrying after interruptions; returns 0 or the error number.
int write_all(int fd, std::string_view text) noexcept;

// The operating system's description of an error number, as every Io failure words it.
std::string system_error_text(int error_number);

// An Io failure carrying that description and nothing else.
CoreError io_error(int error_number);

}  // namespace admin_cli
