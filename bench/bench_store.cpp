// Progress store: a committed (fsync'ed, WAL) setInt on a real file, and reads.
// Report the medians: each benchmark runs as repetitions with aggregates only.
#include "engine/core/log.hpp"
#include "engine/store/store.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system temp folder (a real disk file system there, normally),
// removed when the benchmark ends.
struct BenchDir {
    fs::path path;
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "hp-bench-store-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void BM_SetIntCommitted(benchmark::State& state) {
    BenchDir dir;
    hp::PlayerStore store = hp::PlayerStore::open(dir.path / "progress.db");
    if (store.inMemory()) {
        state.SkipWithError("store fell back to memory");
        return;
    }
    int32_t v = 0;
    for (auto _ : state) store.setInt("TotalCoins", ++v);
    if (store.getInt("TotalCoins", -1) != v) state.SkipWithError("last write not visible");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetIntCommitted)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The same write on an in-memory store: the cost of the SQL layer without the disk.
void BM_SetIntMemory(benchmark::State& state) {
    hp::PlayerStore store = hp::PlayerStore::memory();
    int32_t v = 0;
    for (auto _ : state) store.setInt("TotalCoins", ++v);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetIntMemory)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_GetInt(benchmark::State& state) {
    BenchDir dir;
    hp::PlayerStore store = hp::PlayerStore::open(dir.path / "progress.db");
    for (int i = 0; i < 1000; ++i) store.setInt("Level" + std::to_string(i), i);
    const std::string key = "Level500";
    int64_t sum = 0;
    for (auto _ : state) {
        sum += store.getInt(key, -1);
        benchmark::DoNotOptimize(sum);
    }
    if (sum != 500 * static_cast<int64_t>(state.iterations())) state.SkipWithError("wrong value");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_GetIntMissing(benchmark::State& state) {
    BenchDir dir;
    hp::PlayerStore store = hp::PlayerStore::open(dir.path / "progress.db");
    for (int i = 0; i < 1000; ++i) store.setInt("Level" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("NoSuchKey", -1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetIntMissing)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Opening an existing store at game start: open, quick_check, schema check, WAL setup.
void BM_OpenExisting(benchmark::State& state) {
    BenchDir dir;
    const fs::path file = dir.path / "progress.db";
    {
        hp::PlayerStore store = hp::PlayerStore::open(file);
        for (int i = 0; i < 200; ++i) store.setInt("Level" + std::to_string(i), i);
    }
    for (auto _ : state) {
        hp::PlayerStore store = hp::PlayerStore::open(file);
        benchmark::DoNotOptimize(store.getInt("Level7", -1));
    }
}
BENCHMARK(BM_OpenExisting)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
