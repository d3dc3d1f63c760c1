// Entry point: builds the runtime, parses the command line, has the command carried out, and
// turns its outcome into the error report and the exit status.
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "command/command_line.hpp"
#include "cli/config_check.hpp"
#include "cli/execute.hpp"
#include "cli/list_selection.hpp"
#include "cli/name_completion.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "core/log.hpp"

#include <boost/asio/io_context.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using admin_cli::write_all;

// The report line is fixed; the log gets the cause beside it, so that an operator who asks
// (HOLVANE_LOG=error or more) learns which file, address or reason is behind it.
void log_cause(const admin_cli::CoreError& error) {
    using admin_cli::LogLevel;
    if (!admin_cli::log_enabled(LogLevel::Error)) return;
    if (!error.cause().empty()) {
        admin_cli::write_log_record(LogLevel::Error, error.cause_target(), "Run failed", {{"cause", error.cause()}});
    } else {
        const std::string_view text = error.text().empty() ? admin_cli::kind_name(error.kind()) : error.text();
        admin_cli::write_log_record(LogLevel::Error, "holvane", "Run failed", {{"cause", text}});
    }
}

int report(const admin_cli::CoreError& error) {
    log_cause(error);
    std::string text = "Error: " + error.report() + "\n";
    // The report line stays the run's own; what explains it comes after.
    if (const auto* explained = dynamic_cast<const admin_cli::ExplainedFailure*>(&error)) {
        text += explained->explanation();
    }
    write_all(STDERR_FILENO, text);
    return 1;
}

// Results go out in one write; a refused write is a failure, not a silent success. An account
// of changes made is not lost with standard output (`| head`, a closed pipe): it follows the
// report on standard error, and the run keeps the status that tells what may have changed.
int write_result(const admin_cli::CommandOutcome& outcome) {
    const int error = admin_cli::write_all(STDOUT_FILENO, outcome.text);
    if (error == 0) return outcome.status;
    const int status = report(admin_cli::CoreError::io(admin_cli::system_error_text(error)));
    if (!outcome.account) return status;
    write_all(STDERR_FILENO, outcome.text);
    return outcome.status != 0 ? outcome.status : status;
}

// Process-wide OpenSSL choices, made before its first use. A run is one short process, so
// OpenSSL's exit-time clean-up (a tenth of a signed run) only returns memory the kernel
// reclaims anyway. Its random generator is the SHA-256 hash DRBG rather than the AES counter
// DRBG: both are approved generators, but the counter one makes OpenSSL load every cipher it
// has, which a run over http never needs otherwise. A configuration file that names another
// generator still wins, since it is read later.
void prepare_openssl() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    RAND_set_DRBG_type(nullptr, "HASH-DRBG", nullptr, nullptr, "SHA256");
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

    if (argc > 1 && argv[1] == admin_cli::kCompleteNamesWord) {
        prepare_openssl();
        return admin_cli::run_name_completion(std::vector<std::string>(argv + 2, argv + argc), *io);
    }

    auto parsed =
        admin_cli::parse_command_line(std::vector<std::string>(argv, argv + argc), &admin_cli::check_list_options);
    if (auto* exit = std::get_if<admin_cli::ParseExit>(&parsed)) {
        write_all(STDOUT_FILENO, exit->out);
        write_all(STDERR_FILENO, exit->err);
        return exit->status;
    }
    const auto& args = std::get<admin_cli::Args>(parsed);
    admin_cli::check_log_setting();
    // `version` uses no OpenSSL, so it costs little more than starting the process.
    if (!std::holds_alternative<admin_cli::VersionCommand>(args.command)) prepare_openssl();
    try {
        const admin_cli::CommandOutcome outcome = admin_cli::execute_command(args, *io);
        const int status = write_result(outcome);
        if (!outcome.notes.empty()) write_all(STDERR_FILENO, outcome.notes);
        return status;
    } catch (const admin_cli::CoreError& error) {
        return report(error);
    } catch (const std::bad_alloc&) {
        return report(admin_cli::CoreError::failed("out of memory"));
    } catch (const std::exception& e) {
        // Every failure should already be a CoreError; this keeps a stray one from aborting.
        return report(admin_cli::CoreError::failed(e.what()));
    }
}
