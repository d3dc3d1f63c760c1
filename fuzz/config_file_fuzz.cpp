// A configuration file as an operator (or anyone who can write it) leaves it on disk: the
// whole loader runs, from reading and UTF-8 checks through TOML to both schema readers.
#include "config/load.hpp"
#include "core/error.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file per process, rewritten for each input; /dev/shm keeps the disk out of the loop.
const std::string& scratch_path() {
    static const std::string path = [] {
        std::string pattern = "/dev/shm/admin-cli-fuzz-config-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(scratch_path().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch_path();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    try {
        admin_cli::load_configuration(path, "/nonexistent/admin-cli-fuzz");
    } catch (const admin_cli::CoreError&) {
    }
    return 0;
}
