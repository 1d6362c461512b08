// The scenario checks' pattern search: the time grows with the text, not with how the pattern
// could backtrack. The cases are those that stalled or crashed a backtracking engine: a nested
// repeat on a near miss of 31 and of 50,000 characters, and a long saved value.

#include "app/scenario_pattern.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void search(benchmark::State& state, const char* pattern, const std::string& text)
{
    const app::ScenarioPattern p(pattern);
    if (!p.valid()) {
        state.SkipWithError(p.error().c_str());
        return;
    }
    bool found = false;
    for (auto _ : state) {
        found = p.search(text);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["found"] = found ? 1 : 0;
}

void BM_NestedRepeatNearMiss(benchmark::State& state)
{
    search(state, "^(a+)+$", std::string(static_cast<size_t>(state.range(0)), 'a') + "b");
}
BENCHMARK(BM_NestedRepeatNearMiss)->Arg(31)->Arg(50000);

void BM_AlternationOverALongValue(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 25000; ++i) {
        text += "ab";
    }
    search(state, "^(a|b|ab)*$", text);
}
BENCHMARK(BM_AlternationOverALongValue);

void BM_CompileALogPattern(benchmark::State& state)
{
    for (auto _ : state) {
        const app::ScenarioPattern p("^Loading progress: [0-9]+%$");
        benchmark::DoNotOptimize(p.valid());
    }
}
BENCHMARK(BM_CompileALogPattern);

} // namespace

BENCHMARK_MAIN();
