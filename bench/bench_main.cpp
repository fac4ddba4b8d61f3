// Benchmark entry point: runs the registered benchmarks, then prints the ratios that matter,
// each measured side by side in this one run (of repetitions, the fastest of each).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_ratios.h"

namespace {

std::map<std::string, double>& seconds() {
    static std::map<std::string, double> table;
    return table;
}

class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // Of repetitions (--benchmark_repetitions), the fastest: the one least
                // disturbed by whatever else the machine did.
                const double time =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const auto [it, first] = seconds().emplace(run.benchmark_name(), time);
                if (!first && time < it->second) it->second = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

namespace benchratios {

double secondsOf(const std::string& name) {
    auto it = seconds().find(name);
    return it == seconds().end() ? 0.0 : it->second;
}

void printRatio(const char* label, const std::string& slow, const std::string& fast, double target,
                bool higherIsBetter) {
    const double a = secondsOf(slow);
    const double b = secondsOf(fast);
    if (a <= 0 || b <= 0) return;
    const double ratio = a / b;
    const bool met = higherIsBetter ? ratio >= target : ratio <= target;
    std::printf("  %-58s %8.2fx  (target %s %.2fx: %s)\n", label, ratio,
                higherIsBetter ? ">=" : "<=", target, met ? "met" : "MISSED");
}

}  // namespace benchratios

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nRatios, from this run:\n");
    for (auto* print : benchratios::printers()) print();
    return 0;
}
