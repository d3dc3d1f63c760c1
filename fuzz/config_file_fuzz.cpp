// A configuration file as an operator (or anyone who can write it) leaves it on disk: the
// whole loader runs, from reading and UTF-8 checks through TOML to both schema readers.
#include "config/load.hpp"
#include "core/error.hpp"
#include "scratch_file.hpp"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzz::ScratchFile::instance().write(data, size);
    try {
        admin_cli::load_configuration(path, "/nonexistent/admin-cli-fuzz");
    } catch (const admin_cli::CoreError&) {}
    return 0;
}
