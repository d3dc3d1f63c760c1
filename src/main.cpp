// Entry point: builds the runtime, parses the command line, answers `version`, runs the
// command, and turns its outcome into the error report and the exit status.
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/command_line.hpp"
#include "cli/execute.hpp"
#include "core/error.hpp"

#include <boost/asio/io_context.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr std::string_view kVersionLine = "holvane cli " ADMIN_CLI_VERSION "\n";

// Writes all of `text`; false when the stream refused it.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int report(const admin_cli::CoreError& error) {
    write_all(STDERR_FILENO, "Error: " + error.report() + "\n");
    return 1;
}

// Results go out in one write; a refused write is a failure, not a silent success.
int write_result(std::string_view text) {
    if (write_all(STDOUT_FILENO, text)) return 0;
    return report(admin_cli::CoreError::io(std::strerror(errno)));
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe on standard output must become an error report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<boost::asio::io_context> io;
    try {
        io = std::make_unique<boost::asio::io_context>(1);
    } catch (const std::exception& e) {
        write_all(STDERR_FILENO, std::string("Failed building the Runtime: ") + e.what() + "\n");
        return 1;
    }

    auto parsed = admin_cli::parse_command_line(std::vector<std::string>(argv, argv + argc));
    if (auto* exit = std::get_if<admin_cli::ParseExit>(&parsed)) {
        write_all(STDOUT_FILENO, exit->out);
        write_all(STDERR_FILENO, exit->err);
        return exit->status;
    }
    const auto& args = std::get<admin_cli::Args>(parsed);
    if (std::holds_alternative<admin_cli::VersionCommand>(args.command)) return write_result(kVersionLine);

    try {
        return write_result(admin_cli::execute_command(args, *io));
    } catch (const admin_cli::CoreError& error) {
        return report(error);
    } catch (const std::bad_alloc&) {
        return report(admin_cli::CoreError::failed("out of memory"));
    } catch (const std::exception& e) {
        // Every failure should already be a CoreError; this keeps a stray one from aborting.
        return report(admin_cli::CoreError::failed(e.what()));
    }
}
