// libFuzzer target: BEZDIAKR equals the literal scan, is idempotent and leaves its argument alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bezdiakr.h"
#include "support/literal_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The literal scan is quadratic; long inputs add time, not coverage.
    if (size > 4096) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string argument = line;
    const std::string result = conversion::BEZDIAKR(argument);
    if (argument != line) std::abort();
    if (result != testsupport::literalScan(line)) std::abort();
    if (conversion::BEZDIAKR(result) != result) std::abort();
    return 0;
}
