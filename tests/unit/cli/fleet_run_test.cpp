// A read command across several contexts: every context runs, results keep the order given,
// a failing one shows its error in its place, and the status is the first failure's.
#include <utility>  // before Asio: Boost 1.74 misses it under C++23

#include "cli/fleet_form.hpp"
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
    const CommandOutcome table = combine_context_results(results, FleetForm{});
    EXPECT_EQ(table.text,
              "== b ==\n[\n  \"b\"\n]\n\n"
              "== down ==\nError: Failed(\"error sending request for url (down)\")\n\n"
              "== sick ==\n[\n  \"checks\"\n]\n\n"
              "== a ==\n[\n  \"a\"\n]\n");
    EXPECT_EQ(table.status, 1);
    EXPECT_EQ(table.notes, "4 contexts: 2 succeeded, 2 failed (down, sick)\n");

    const CommandOutcome json = combine_context_results(results, FleetForm{OutputFormat::Json, {}, true, {}});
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
    const CommandOutcome json = combine_context_results(results, FleetForm{OutputFormat::Json, {}, true, {}});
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
    EXPECT_EQ(combine_context_results(results, FleetForm{}).status, 0);
}

// Each context's records as its own run writes them (csv and tsv without their header row).
std::vector<ContextResult> machine_results(OutputFormat format) {
    const auto text = [&](std::string_view csv, std::string_view tsv, std::string_view jsonl, std::string_view name) {
        return std::string{format == OutputFormat::Csv    ? csv
                           : format == OutputFormat::Tsv  ? tsv
                           : format == OutputFormat::Name ? name
                                                          : jsonl};
    };
    return {
        {"b",
         {text("alice,\"x\r\ny\"\r\nbob,z\r\n", "alice\tx\\ny\nbob\tz\n",
               "{\"login\":\"alice\"}\n{\"login\":\"bob\"}\n", "alice\nbob\n")},
         std::nullopt},
        {"down", {{}, 1}, "Failed(\"error sending request for url (down)\")"},
        {"=c", {text("", "", "", ""), 0}, std::nullopt},
        {"-a", {text("carol,\r\n", "carol\t\n", "{\"login\":\"carol\"}\n", "carol\n"), 0}, std::nullopt},
    };
}

TEST(FleetRun, MachineFormsCarryTheContextInEveryRecordAndAFailureInItsPlace) {
    const std::vector<std::string_view> fields{"login", "groups"};
    const auto whole = [&](OutputFormat format, bool headers = true) {
        return combine_context_results(machine_results(format), FleetForm{format, fields, headers, {}});
    };
    const CommandOutcome csv = whole(OutputFormat::Csv);
    EXPECT_EQ(csv.text,
              "context,login,groups,error\r\n"
              "b,alice,\"x\r\ny\",\r\n"
              "b,bob,z,\r\n"
              "down,,,\"Failed(\"\"error sending request for url (down)\"\")\"\r\n"
              "'-a,carol,,\r\n");
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.notes, "4 contexts: 3 succeeded, 1 failed (down)\n");

    EXPECT_EQ(whole(OutputFormat::Tsv, false).text,
              "b\talice\tx\\ny\t\n"
              "b\tbob\tz\t\n"
              "down\t\t\tFailed(\"error sending request for url (down)\")\n"
              "'-a\tcarol\t\t\n");
    EXPECT_EQ(whole(OutputFormat::Jsonl).text,
              "{\"context\":\"b\",\"login\":\"alice\"}\n"
              "{\"context\":\"b\",\"login\":\"bob\"}\n"
              "{\"context\":\"down\",\"error\":\"Failed(\\\"error sending request for url (down)\\\")\",\"status\":1}\n"
              "{\"context\":\"-a\",\"login\":\"carol\"}\n");

    // Name lines stay names to act on: the failure goes to standard error.
    const CommandOutcome names = whole(OutputFormat::Name);
    EXPECT_EQ(names.text, "b\talice\nb\tbob\n-a\tcarol\n");
    EXPECT_EQ(names.notes,
              "down: Error: Failed(\"error sending request for url (down)\")\n"
              "4 contexts: 3 succeeded, 1 failed (down)\n");
}

TEST(FleetRun, TheClosingLineTellsAnswersAndContextsNotAttemptedFromFailures) {
    std::vector<ContextResult> results{{"a", {"", 6}, std::nullopt},
                                       {"b", {"", 0}, std::nullopt},
                                       {"c", {"", 4}, std::nullopt},
                                       {"d", {"", 6}, std::nullopt},
                                       {"e", {"", 0}, std::nullopt, false}};
    const CommandOutcome whole = combine_context_results(results, FleetForm{});
    EXPECT_EQ(whole.notes,
              "5 contexts: 1 succeeded, 1 failed (c), 2 ended with status 6 (a, d), 1 not attempted (e)\n");
    EXPECT_EQ(whole.status, 6);
}

}  // namespace
}  // namespace admin_cli
