// Where the window comes up on one monitor or several of different scale: the one decision the
// backends carry out, over arrangements worked through by hand, with Windows 10's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
        // The desktop's centre (1500, 1290) is on no monitor, and the window centred there
        // would not touch one: it is centred on the nearest, 209 px below the centre (the
        // portrait one is 420 px to its left).
        {testsupport::kArrangements[7], 96, {1832, 1922, 416, 236}, {1840, 1953, 400, 197}},
        // Centred on the desktop, the frame's lower right corner (216 x 137 px) would be where
        // no monitor is. The centre touches all three monitors' corners: the main display's.
        {testsupport::kArrangements[8], 96, {752, 422, 416, 236}, {760, 453, 400, 197}},
        // The centre (1223, 960) is 192 px below the laptop and 142 px left of the portrait
        // screen, which holds the window.
        {testsupport::kArrangements[9], 96, {1698, 842, 416, 236}, {1706, 873, 400, 197}},
        // Centred on the desktop, neither scale holds: at 150 % the frame stands 176 rows on the
        // laptop and 179 on the screen below, at 100 % 127 on the laptop and 109 on the screen.
        // On the laptop, where the centre is, wholly inside it at its scale.
        {testsupport::kArrangements[10], 144, {648, 362, 624, 355}, {660, 409, 600, 296}},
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

// Monitors of the sizes sold, landscape and portrait, at the scales Windows offers for each,
// put side by side or above and below one another with their edges offset, never overlapping;
// the main display at 0, 0 as on Windows, but not always listed first.
class Arrangements {
  public:
    std::vector<platform::Monitor> next() {
        std::vector<platform::Rect> areas;
        std::vector<unsigned> dpis;
        const int count = pick(2, 4);
        while (static_cast<int>(areas.size()) < count) {
            platform::Rect area = size();
            if (!areas.empty()) {
                const platform::Rect& beside = areas[pick(0, static_cast<int>(areas.size()) - 1)];
                attach(area, beside);
                if (std::any_of(areas.begin(), areas.end(),
                                [&](const platform::Rect& a) { return overlaps(a, area); }))
                    continue;
            }
            areas.push_back(area);
            dpis.push_back(scaleFor(area));
        }
        const std::size_t main = static_cast<std::size_t>(pick(0, count - 1));
        const platform::Rect origin = areas[main];
        std::vector<platform::Monitor> monitors;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            platform::Rect area = areas[i];
            area.left -= origin.left;
            area.top -= origin.top;
            monitors.push_back({area, dpis[i], i == main, testsupport::windows10Frame(dpis[i])});
        }
        std::shuffle(monitors.begin(), monitors.end(), random_);
        return monitors;
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    platform::Rect size() {
        static const platform::Size sizes[] = {
            {1366, 768},  {1280, 800},  {1280, 1024}, {1600, 900},  {1680, 1050}, {1920, 1080},
            {1920, 1200}, {2560, 1440}, {2560, 1600}, {2880, 1800}, {3440, 1440}, {3840, 2160}};
        const platform::Size s = sizes[pick(0, std::size(sizes) - 1)];
        return pick(0, 3) == 0 ? platform::Rect{0, 0, s.height, s.width}
                               : platform::Rect{0, 0, s.width, s.height};
    }

    // 100 % to 250 %, as long as the monitor keeps at least 1024 x 600 pixels at that scale.
    unsigned scaleFor(const platform::Rect& area) {
        static const unsigned scales[] = {96, 120, 144, 168, 192, 216, 240};
        const auto fits = [&](unsigned dpi) {
            const int longer = std::max(area.width, area.height) * 96 / static_cast<int>(dpi);
            const int shorter = std::min(area.width, area.height) * 96 / static_cast<int>(dpi);
            return longer >= 1024 && shorter >= 600;
        };
        unsigned dpi;
        do {
            dpi = scales[pick(0, std::size(scales) - 1)];
        } while (!fits(dpi));
        return dpi;
    }

    // On a side of the other monitor, sharing some of its edge: lined up with its start, its
    // end or its middle, or anywhere.
    void attach(platform::Rect& area, const platform::Rect& other) {
        const bool across = pick(0, 1) == 0;  // left or right of it, else above or below
        const int length = across ? area.height : area.width;
        const int otherLength = across ? other.height : other.width;
        int offset = 0;
        switch (pick(0, 3)) {
            case 0:
                break;
            case 1:
                offset = otherLength - length;
                break;
            case 2:
                offset = (otherLength - length) / 2;
                break;
            default:
                offset = pick(1 - length, otherLength - 1);
                break;
        }
        const bool after = pick(0, 1) == 0;
        if (across) {
            area.left = after ? other.left + other.width : other.left - area.width;
            area.top = other.top + offset;
        } else {
            area.top = after ? other.top + other.height : other.top - area.height;
            area.left = other.left + offset;
        }
    }

    static bool overlaps(const platform::Rect& a, const platform::Rect& b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
               b.top < a.top + a.height;
    }

    std::mt19937 random_{20261216};
};

std::string describe(const std::vector<platform::Monitor>& monitors,
                     const platform::Placement& placed) {
    std::string text;
    for (const platform::Monitor& m : monitors) {
        text += testsupport::show(m.area) + " at " + std::to_string(m.dpi) +
                (m.main ? " (main); " : "; ");
    }
    return text + "the frame " + testsupport::show(placed.frame) + " at " +
           std::to_string(placed.dpi);
}

TEST(Placement, OnEveryArrangementWhollyOnMonitorsAtTheScaleWindowsCountsItAt) {
    constexpr int kArrangements = 50000;
    const platform::Size design{400, 197};
    Arrangements arrangements;
    // Each check, how often it failed and the first arrangement it failed on.
    struct Check {
        const char* what;
        int failed = 0;
        std::string first;
    };
    Check onMonitors{"the frame wholly on monitors", 0, ""};
    Check scale{"at the scale of the monitor that holds its largest part", 0, ""};
    Check centred{"centred on the desktop wherever that window stands wholly on monitors", 0, ""};
    const auto fail = [](Check& check, const std::string& arrangement) {
        if (check.failed++ == 0) check.first = arrangement;
    };
    int onDesktop = 0;
    for (int i = 0; i < kArrangements; ++i) {
        const std::vector<platform::Monitor> monitors = arrangements.next();
        const platform::Placement placed = forms::placeWindow(monitors, design);
        const std::string arrangement = describe(monitors, placed);
        if (!testsupport::whollyOn(monitors, placed.frame)) fail(onMonitors, arrangement);
        if (!testsupport::countedAt(monitors, placed.frame, placed.dpi)) fail(scale, arrangement);
        // Every scale of a monitor, centred on the desktop: the answer is one of those that
        // stand wholly on monitors at their own scale, if any does.
        bool anySound = false, isOne = false;
        for (const platform::Monitor& m : monitors) {
            const platform::Placement there =
                testsupport::centredOnDesktop(monitors, design, m.dpi);
            if (!testsupport::whollyOn(monitors, there.frame) ||
                !testsupport::countedAt(monitors, there.frame, m.dpi))
                continue;
            anySound = true;
            isOne = isOne || (placed.dpi == m.dpi && testsupport::same(placed.frame, there.frame));
        }
        if (anySound && !isOne) fail(centred, arrangement);
        onDesktop += isOne;
    }
    for (const Check* check : {&onMonitors, &scale, &centred}) {
        EXPECT_EQ(check->failed, 0) << check->what << "; first: " << check->first;
    }
    // Both ways of placing are met often enough to tell.
    EXPECT_GT(onDesktop, kArrangements / 4);
    EXPECT_LT(onDesktop, kArrangements - kArrangements / 20);
}

TEST(Placement, WhollyOnMonitorsCountsEveryPixel) {
    // Three monitors in an L.
    const auto l = testsupport::kArrangements[8].monitors(testsupport::windows10Frame);
    const struct {
        platform::Rect r;
        bool on;
    } cases[] = {
        {{1720, 441, 416, 236}, true},   // across two monitors
        {{100, 900, 416, 236}, true},    // across the other two
        {{1720, 981, 416, 236}, false},  // its lower right corner where no monitor is
        {{1919, 1079, 2, 2}, false},     // one pixel of four off
        {{1919, 1079, 1, 1}, true},     {{1920, 1080, 1, 1}, false},
        {{-1, 0, 10, 10}, false},       {{0, 0, 3840, 1080}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::whollyOnMonitors(l, c.r), c.on) << testsupport::show(c.r);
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
