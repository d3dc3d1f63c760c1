#pragma once
// An anonymous in-memory file, rewritten for each input and read through its /proc path: it
// leaves nothing behind however the process ends, a crash or a time-out included.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

class ScratchFile {
  public:
    static const ScratchFile& instance() {
        static const ScratchFile file;
        return file;
    }

    // Replaces the file's content; returns the path that reads it.
    const std::string& write(const std::uint8_t* data, std::size_t size) const {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

  private:
    ScratchFile() : fd_(::memfd_create("admin-cli-fuzz-config", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    int fd_;
    std::string path_;
};

}  // namespace fuzz
