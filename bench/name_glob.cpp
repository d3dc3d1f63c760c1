// Prune globs of 1 KB against 1,000 names of 4 KB, 40 KB and 400 KB: the time should grow with
// the names' length and no faster. The patterns are the shapes that cost a back-tracking matcher
// pattern length times name length: a long piece that almost matches everywhere, the same with
// `?` in it, and many short pieces. Also a whole plan that prunes 1,000 such groups.
//   build/bench/name_glob_bench [--benchmark_filter=...]
#include "core/name_glob.hpp"
#include "state/plan.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace admin_cli;

constexpr std::size_t kNames = 1000;
constexpr std::size_t kPatternLength = 1024;

// 1,000 distinct names of `length` bytes, all views into one buffer: "aaa…a" shifted by their
// index against a tail of 'c', so none holds the 'b' the patterns end with.
struct Names {
    explicit Names(std::size_t length) : buffer(length + kNames, 'a') {
        for (std::size_t i = 0; i < kNames; ++i) buffer[length + i] = 'c';
        for (std::size_t i = 0; i < kNames; ++i) names.emplace_back(buffer.data() + i, length);
    }
    std::string buffer;
    std::vector<std::string_view> names;
};

std::string pattern_of(int shape) {
    switch (shape) {
    case 0:  // one long piece, nearly matching at every place
        return "*" + std::string(kPatternLength - 2, 'a') + "b";
    case 1: {  // the same with `?` in it
        std::string pattern = "*";
        while (pattern.size() < kPatternLength - 1) pattern += "a?";
        return pattern + "b";
    }
    default: {  // many short pieces
        std::string pattern;
        while (pattern.size() < kPatternLength - 2) pattern += "*a";
        return pattern + "*b";
    }
    }
}

void BM_GlobAgainstNames(benchmark::State& state) {
    const std::string pattern = pattern_of(static_cast<int>(state.range(0)));
    const Names names{static_cast<std::size_t>(state.range(1))};
    for (auto _ : state) {
        std::size_t matched = 0;
        for (const auto name : names.names) matched += glob_matches(pattern, name) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kNames) * state.range(1));
}
BENCHMARK(BM_GlobAgainstNames)
    ->ArgNames({"shape", "name_bytes"})
    ->ArgsProduct({{0, 1, 2}, {4096, 40960, 409600}})
    ->Unit(benchmark::kMillisecond);

// A plan with --prune over 1,000 live groups of 4 KB names, none of which the glob matches.
void BM_PlanPruningLongNames(benchmark::State& state) {
    const Names names{4096};
    LiveState live;
    for (const auto name : names.names) live.groups.push_back({std::string{name}, {}});
    DesiredState desired;
    desired.groups.push_back({"kept", {}, true});
    desired.prune = PruneScope{{pattern_of(static_cast<int>(state.range(0)))}, {}};
    for (auto _ : state) benchmark::DoNotOptimize(compute_plan(live, desired, {true, false}));
}
BENCHMARK(BM_PlanPruningLongNames)->ArgNames({"shape"})->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
