#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/fleet_run.hpp"

#include "cli/command_kind.hpp"
#include "core/error.hpp"
#include "core/terminal_text.hpp"

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace admin_cli {
namespace {

// Enough to have a fleet's requests in flight together without a thread per context of a very
// large settings file.
constexpr std::size_t kMaxThreads = 32;

ContextResult run_one_context(const Args& run, const RunOne& run_one) {
    ContextResult result{run.target.context, {}, std::nullopt};
    try {
        boost::asio::io_context io(1);
        result.outcome = run_one(run, io);
    } catch (const CoreError& error) {
        result.error = error.report();
        result.outcome.status = 1;
    } catch (const std::bad_alloc&) {
        result.error = CoreError::failed("out of memory").report();
        result.outcome.status = 1;
    } catch (const std::exception& e) {
        result.error = CoreError::failed(e.what()).report();
        result.outcome.status = 1;
    }
    return result;
}

bool succeeded(const ContextResult& result) {
    return !result.error && result.outcome.status == 0;
}

// A context's pretty JSON nested one level down; a text that is no JSON (a state file) becomes a
// JSON text, and nothing (a silent confirmation) becomes null.
std::string nested_json(const ContextResult& result) {
    if (result.error) {
        nlohmann::ordered_json error;
        error["error"] = *result.error;
        error["status"] = result.outcome.status;
        return error.dump(2);
    }
    std::string text = result.outcome.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return "null";
    if (!nlohmann::json::accept(text)) return nlohmann::json(result.outcome.text).dump();
    return text;
}

std::string indented(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\n') out += "  ";
    }
    return out;
}

std::string json_whole(const std::vector<ContextResult>& results) {
    std::string out = "{";
    for (std::size_t i = 0; i < results.size(); ++i) {
        out += i == 0 ? "\n  " : ",\n  ";
        out += nlohmann::json(results[i].context).dump() + ": " + indented(nested_json(results[i]));
    }
    return out + (results.empty() ? "}\n" : "\n}\n");
}

std::string table_whole(const std::vector<ContextResult>& results) {
    std::string out;
    for (const ContextResult& result : results) {
        if (!out.empty()) out += '\n';
        out += "== " + terminal_safe_text(result.context) + " ==\n";
        out += result.error ? "Error: " + *result.error + "\n" : result.outcome.text;
    }
    return out;
}

std::string closing_line(const std::vector<ContextResult>& results) {
    std::size_t good = 0;
    std::string failed;
    for (const ContextResult& result : results) {
        if (succeeded(result)) {
            ++good;
        } else {
            failed += (failed.empty() ? "" : ", ") + terminal_safe_text(result.context);
        }
    }
    std::string line = std::to_string(results.size()) + (results.size() == 1 ? " context: " : " contexts: ") +
                       std::to_string(good) + " succeeded, " + std::to_string(results.size() - good) + " failed";
    if (!failed.empty()) line += " (" + failed + ")";
    return line + "\n";
}

}  // namespace

bool runs_across_contexts(const Command& command) {
    return is_one_of<TestCommand, ListAppsCommand, ListGroupsCommand, ListUsersCommand, ExportCommand, DoctorCommand,
                     CheckConfigCommand>(command);
}

std::vector<ContextResult> run_each_context(const std::vector<Args>& runs, const RunOne& run_one) {
    std::vector<ContextResult> results(runs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < runs.size(); i = next++) results[i] = run_one_context(runs[i], run_one);
    };
    std::vector<std::thread> threads;
    const std::size_t count = std::min(runs.size(), kMaxThreads);
    try {
        for (std::size_t i = 1; i < count; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads only make the fleet slower: the ones made, and this one, take the rest.
    }
    work();
    for (std::thread& thread : threads) thread.join();
    return results;
}

CommandOutcome combine_context_results(const std::vector<ContextResult>& results, bool json) {
    // Other output forms (a context column in CSV, TSV, JSON lines) join here as composers of
    // the same results.
    CommandOutcome whole{json ? json_whole(results) : table_whole(results), 0, false, closing_line(results)};
    for (const ContextResult& result : results) {
        if (!succeeded(result)) {
            whole.status = result.outcome.status;
            break;
        }
    }
    return whole;
}

}  // namespace admin_cli
