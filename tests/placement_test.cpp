// Where the window comes up on one monitor or several of different scale: the one decision the
// backends carry out, over arrangements worked through by hand, with Windows 10's frame.
#include <gtest/gtest.h>

#include "support/placement_cases.h"
#include "support/windows_frame.h"

namespace {

using platform::Rect;
using testsupport::Arrangement;

TEST(Placement, EachArrangementAtTheScaleWindowsCountsItAt) {
    struct Case {
        Arrangement arrangement;
        unsigned dpi;
        Rect frame, client;
    };
    const Case cases[] = {
        // Centred by 600 x 296 at 1620: 300 px of the frame on the screen, 324 on the laptop.
        {testsupport::kArrangements[0], 144, {1620, 392, 624, 355}, {1632, 439, 600, 296}},
        // At 150 % the frame reaches 1620 to 2244, mostly on the screen at 100 %: centred by
        // 400 x 197 instead, 200 px on the laptop and 216 on the screen.
        {testsupport::kArrangements[1], 96, {1720, 441, 416, 236}, {1728, 472, 400, 197}},
        // The centre on the monitor above; 377 of the frame's 472 rows on it.
        {testsupport::kArrangements[2], 192, {880, -377, 832, 472}, {896, -315, 800, 394}},
        // At 96 DPI the frame's 416 px fall 208 and 208: the main display's half wins.
        {testsupport::kArrangements[3], 96, {-208, 441, 416, 236}, {-200, 472, 400, 197}},
        // The centre at 1925 is on the laptop, but the 624 px of its frame at 150 % fall 305 on
        // the laptop and 319 on the screen; at 100 % it stands on the screen.
        {testsupport::kArrangements[4], 96, {1725, 441, 416, 236}, {1733, 472, 400, 197}},
        // One monitor: as before, at 96 DPI by the pixel.
        {testsupport::kArrangements[5], 96, {760, 441, 416, 236}, {768, 472, 400, 197}},
        {testsupport::kArrangements[6], 144, {660, 392, 624, 355}, {672, 439, 600, 296}},
    };
    for (const Case& c : cases) {
        const auto monitors = c.arrangement.monitors(testsupport::windows10Frame);
        const platform::Placement placed = forms::placeWindow(monitors, {400, 197});
        EXPECT_EQ(placed.dpi, c.dpi) << c.arrangement.what;
        EXPECT_EQ(testsupport::show(placed.frame), testsupport::show(c.frame))
            << c.arrangement.what;
        EXPECT_EQ(testsupport::show(placed.client), testsupport::show(c.client))
            << c.arrangement.what;
        EXPECT_EQ(testsupport::disagreement(monitors, {400, 197}, placed), "")
            << c.arrangement.what;
    }
}

TEST(Placement, WindowsRuleForTheMonitorOfARectangle) {
    const auto monitors = testsupport::kArrangements[0].monitors(testsupport::windows10Frame);
    struct Case {
        Rect frame;
        unsigned dpi;
        const char* why;
    };
    const Case cases[] = {
        {{1900, 0, 41, 10}, 144, "the larger part"},
        {{1900, 0, 40, 10}, 96, "equal parts: the main display"},
        {{5000, 500, 10, 10}, 144, "on none: the nearest"},
        {{-50, -50, 10, 10}, 96, "on none: the nearest"},
    };
    for (const Case& c : cases) EXPECT_EQ(forms::monitorOf(monitors, c.frame)->dpi, c.dpi) << c.why;
    EXPECT_EQ(forms::monitorOf({}, {0, 0, 1, 1}), nullptr);
}

TEST(Placement, DesignedPositionKeepsItsCorner) {
    // Not centred: the frame's corner where the design puts it, at the scale it lands at.
    const auto monitors = testsupport::kArrangements[0].monitors(testsupport::windows10Frame);
    const platform::Placement left = forms::placeWindow(monitors, {400, 197}, {{546, 300}});
    EXPECT_EQ(left.dpi, 96u);
    EXPECT_EQ(testsupport::show(left.frame), testsupport::show({546, 300, 416, 236}));
    const platform::Placement right = forms::placeWindow(monitors, {400, 197}, {{2000, 300}});
    EXPECT_EQ(right.dpi, 144u);
    EXPECT_EQ(testsupport::show(right.client), testsupport::show({2012, 347, 600, 296}));
}

TEST(Placement, NoMonitorsCentresOnNothingAt96Dpi) {
    const platform::Placement placed = forms::placeWindow({}, {400, 197});
    EXPECT_EQ(placed.dpi, 96u);
    EXPECT_EQ(testsupport::show(placed.frame), testsupport::show({-200, -98, 400, 197}));
}

TEST(Placement, LengthsRoundAsWindowsMulDiv) {
    const struct {
        int length;
        unsigned dpi;
        int scaled;
    } cases[] = {{400, 96, 400}, {197, 120, 246}, {197, 144, 296}, {75, 120, 94},
                 {25, 144, 38},  {1, 144, 2},     {-1, 144, -2},   {0, 192, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(forms::scaledLength(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
    }
}

}  // namespace
