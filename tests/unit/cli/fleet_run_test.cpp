// A read command across several contexts: every context runs, results keep the order given,
// a failing one shows its error in its place, and the status is the first failure's.
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/fleet_run.hpp"
#include "core/error.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace admin_cli {
namespace {

Args for_context(std::string name) {
    Args args;
    args.target.context = std::move(name);
    return args;
}

std::vector<ContextResult> run_all(const std::vector<std::string>& names, const RunOne& run_one) {
    std::vector<Args> runs;
    for (const std::string& name : names) runs.push_back(for_context(name));
    return run_each_context(runs, run_one);
}

// Each context fails, succeeds or ends with a status of its own according to its name.
CommandOutcome by_name(const Args& args, boost::asio::io_context&) {
    const std::string& name = args.target.context;
    if (name.starts_with("down")) throw CoreError::failed("error sending request for url (" + name + ")");
    if (name.starts_with("sick")) return {"[\n  \"checks\"\n]\n", 1, {}};
    return {"[\n  \"" + name + "\"\n]\n", 0, {}};
}

TEST(FleetRun, LabelsEachResultInTheOrderGivenWithTheFirstFailuresStatus) {
    const auto results = run_all({"b", "down", "sick", "a"}, by_name);
    const CommandOutcome table = combine_context_results(results, false);
    EXPECT_EQ(table.text,
              "== b ==\n[\n  \"b\"\n]\n\n"
              "== down ==\nError: Failed(\"error sending request for url (down)\")\n\n"
              "== sick ==\n[\n  \"checks\"\n]\n\n"
              "== a ==\n[\n  \"a\"\n]\n");
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.notes, "4 contexts: 2 succeeded, 2 failed (down, sick)\n");

    const CommandOutcome json = combine_context_results(results, true);
    EXPECT_EQ(json.text,
              "{\n"
              "  \"b\": [\n    \"b\"\n  ],\n"
              "  \"down\": {\n    \"error\": \"Failed(\\\"error sending request for url (down)\\\")\",\n"
              "    \"status\": 1\n  },\n"
              "  \"sick\": [\n    \"checks\"\n  ],\n"
              "  \"a\": [\n    \"a\"\n  ]\n"
              "}\n");
}

TEST(FleetRun, NothingPrintedIsNullAndAStateFileIsAText) {
    const auto results = run_all({"quiet", "export"}, [](const Args& args, boost::asio::io_context&) {
        return CommandOutcome{args.target.context == "quiet" ? "" : "[groups.ops]\nmembers = []\n", 0, {}};
    });
    const CommandOutcome json = combine_context_results(results, true);
    EXPECT_EQ(json.text, "{\n  \"quiet\": null,\n  \"export\": \"[groups.ops]\\nmembers = []\\n\"\n}\n");
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.notes, "2 contexts: 2 succeeded, 0 failed\n");
}

TEST(FleetRun, ContextsRunAtOnce) {
    // Each run waits until all have started: run one after another, they would never finish.
    constexpr int kContexts = 10;
    std::atomic<int> started{0};
    const auto results = run_all(std::vector<std::string>(kContexts, "c"), [&](const Args&, boost::asio::io_context&) {
        ++started;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started < kContexts && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (started < kContexts) throw CoreError::failed("ran one after another");
        return CommandOutcome{};
    });
    EXPECT_EQ(combine_context_results(results, false).status, 0);
}

}  // namespace
}  // namespace admin_cli
