#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/fleet_run.hpp"

#include "cli/command_kind.hpp"
#include "core/error.hpp"

#include <boost/asio/io_context.hpp>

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

}  // namespace

bool runs_across_contexts(const Command& command) {
    return is_one_of<TestCommand, ListAppsCommand, ListGroupsCommand, ListUsersCommand, ExportCommand, DoctorCommand,
                     CheckConfigCommand, PlanCommand, ApplyCommand, ReportAccessCommand, ReportHygieneCommand,
                     ReportDiffCommand>(command);
}

void check_runs_across_contexts(const Args& args) {
    const Command& command = args.command;
    if (!runs_across_contexts(command))
        throw CoreError::failed(
            "This command runs against one context at a time: name one with --context NAME. Only test, the list "
            "commands, export, plan, apply FILE, the reports, doctor and config check run against several");
    // What is one gateway's alone: a saved plan is made for one gateway, and a page or a plan file
    // written once per context would overwrite itself.
    if (const auto* plan = std::get_if<PlanCommand>(&command); plan && plan->out)
        throw CoreError::failed("plan --out saves one gateway's plan: name one context with --context NAME");
    if (const auto* apply = std::get_if<ApplyCommand>(&command); apply && apply->plan)
        throw CoreError::failed("apply --plan runs a plan saved for one gateway: name its context with --context NAME");
    const auto* access = std::get_if<ReportAccessCommand>(&command);
    const auto* hygiene = std::get_if<ReportHygieneCommand>(&command);
    if ((access && access->html) || (hygiene && hygiene->html))
        throw CoreError::failed("--html writes one gateway's page: name one context with --context NAME");
    if (output_format(args) == OutputFormat::Html)
        throw CoreError::failed("-o html writes one gateway's page: name one context with --context NAME");
    if (const auto* diff = std::get_if<ReportDiffCommand>(&command); diff && diff->new_file)
        throw CoreError::failed(
            "report diff OLD NEW compares two files and asks no gateway: drop --context and --all-contexts");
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

}  // namespace admin_cli
