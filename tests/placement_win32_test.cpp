// The placement over the same arrangements with the frame Windows itself computes (here the
// one Wine computes): whatever its sizes, Windows counts the window on a monitor of the scale
// it was laid out at, centred by that size.
#include <gtest/gtest.h>

#include "support/placement_cases.h"
#include "win32/dpi.h"

namespace {

TEST(Placement, WindowsAgreesWithItsOwnFrameRule) {
    const auto frame = [](unsigned dpi) {
        return platform::win32::frameInsets(WS_OVERLAPPEDWINDOW, dpi);
    };
    for (const testsupport::Arrangement& a : testsupport::kArrangements) {
        const auto monitors = a.monitors(frame);
        const platform::Placement placed = forms::placeWindow(monitors, {400, 197});
        EXPECT_EQ(testsupport::disagreement(monitors, {400, 197}, placed), "") << a.what;
    }
    // At 96 DPI the frame grows the window as the design's size plus Windows' borders.
    const platform::Insets at96 = frame(96);
    EXPECT_GT(at96.top, at96.bottom) << "the title bar";
    EXPECT_GT(frame(192).top, at96.top) << "scaled with the DPI";
}

}  // namespace
