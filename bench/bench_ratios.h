// Side-by-side ratios printed after a benchmark run; each benchmark file registers its own.
#pragma once

#include <string>
#include <vector>

namespace benchratios {

// Seconds per iteration of a finished benchmark, 0 when it did not run.
double secondsOf(const std::string& name);

// Prints secondsOf(slow) / secondsOf(fast) against its target.
void printRatio(const char* label, const std::string& slow, const std::string& fast, double target,
                bool higherIsBetter = true);

using Printer = void (*)();
inline std::vector<Printer>& printers() {
    static std::vector<Printer> list;
    return list;
}
struct RegisterPrinter {
    explicit RegisterPrinter(Printer p) { printers().push_back(p); }
};

}  // namespace benchratios
