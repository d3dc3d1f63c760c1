// A configuration file as an operator (or anyone who can write it) leaves it on disk: the
// whole loader runs, from reading and UTF-8 checks through TOML to both schema readers.
#include "config/load.hpp"
#include "core/error.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// An anonymous in-memory file, rewritten for each input and read through its /proc path: it
// leaves nothing behind however the process ends, a crash or a time-out included.
struct ScratchFile {
    int fd;
    std::string path;
};

const ScratchFile& scratch_file() {
    static const ScratchFile file = [] {
        const int fd = ::memfd_create("admin-cli-fuzz-config", MFD_CLOEXEC);
        if (fd < 0) std::abort();
        return ScratchFile{fd, "/proc/self/fd/" + std::to_string(fd)};
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ScratchFile& file = scratch_file();
    if (::ftruncate(file.fd, 0) != 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    try {
        admin_cli::load_configuration(file.path, "/nonexistent/admin-cli-fuzz");
    } catch (const admin_cli::CoreError&) {}
    return 0;
}
