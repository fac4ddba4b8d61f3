// The lookup of a record's path on C:, as every open makes it, in a data folder of 10 and of
// 10 000 entries: spelt as on the disk, where no folder is listed, and in another case, where
// the data folder is listed; beside a bare stat of the same file, the floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_ratios.h"
#include "native_path.h"

namespace {

namespace fs = std::filesystem;

// A Wine prefix whose data folder holds Novak.txt among `entries` files, WINEPREFIX set to it.
// Returns the drive.
std::string driveWith(int entries) {
    static const fs::path root =
        fs::temp_directory_path() / ("project1-lookup-bench-" + std::to_string(::getpid()));
    static const bool cleanup = [] {
        std::atexit([] { fs::remove_all(root); });
        return true;
    }();
    (void)cleanup;
    const fs::path prefix = root / std::to_string(entries);
    const fs::path data = prefix / "drive_c" / "Zorvanith" / "ZDatabase";
    if (!fs::exists(data)) {
        fs::create_directories(data);
        for (int i = 1; i < entries; ++i) {
            std::ofstream(data / ("record-" + std::to_string(i) + ".txt")) << i;
        }
        std::ofstream(data / "Novak.txt") << "Novak";
    }
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    return (prefix / "drive_c").string();
}

void BM_lookup_exact(benchmark::State& state) {
    const std::string path =
        driveWith(static_cast<int>(state.range(0))) + "/Zorvanith/ZDatabase/Novak.txt";
    for (auto _ : state) benchmark::DoNotOptimize(paths::foundPath(path));
}
BENCHMARK(BM_lookup_exact)->Arg(10)->Arg(10000);

void BM_lookup_other_case(benchmark::State& state) {
    const std::string path =
        driveWith(static_cast<int>(state.range(0))) + "/Zorvanith/ZDatabase/NOVAK.TXT";
    for (auto _ : state) benchmark::DoNotOptimize(paths::foundPath(path));
}
BENCHMARK(BM_lookup_other_case)->Arg(10)->Arg(10000);

void BM_lookup_bare_stat(benchmark::State& state) {
    const std::string path =
        driveWith(static_cast<int>(state.range(0))) + "/Zorvanith/ZDatabase/Novak.txt";
    struct stat st {};
    for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
}
BENCHMARK(BM_lookup_bare_stat)->Arg(10);

void printRatios() {
    benchratios::printRatio("lookup, exact name: 10 000 entries against 10 (no listing)",
                            "BM_lookup_exact/10000", "BM_lookup_exact/10", 1.25, false);
    benchratios::printRatio("lookup, exact name, 10 entries: against a bare stat",
                            "BM_lookup_exact/10", "BM_lookup_bare_stat/10", 20.0, false);
}
const benchratios::RegisterPrinter registered(printRatios);

}  // namespace
