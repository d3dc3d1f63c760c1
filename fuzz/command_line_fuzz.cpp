// An argument vector as a caller may hand it over, program name included: the bytes split at
// NUL, which no argument can hold, through the same parse as main.
#include "command/command_line.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> argv;
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t start = 0; start <= size;) {
        std::size_t end = start;
        while (end < size && text[end] != '\0') ++end;
        argv.emplace_back(text + start, end - start);
        start = end + 1;
    }
    const auto parsed = admin_cli::parse_command_line(argv);
    if (const auto* exit = std::get_if<admin_cli::ParseExit>(&parsed)) {
        // Help goes to standard output with status 0; a usage error or a missing subcommand
        // to standard error with status 2. Nothing else ends a parse.
        const bool help = exit->status == 0 && !exit->out.empty() && exit->err.empty();
        const bool usage = exit->status == 2 && exit->out.empty() && !exit->err.empty();
        if (!help && !usage) std::abort();
    }
    return 0;
}
