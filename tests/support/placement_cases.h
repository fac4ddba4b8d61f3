// Arrangements of monitors for the tests of the window's placement, and what Windows checks of
// a placement: the scale of the monitor it counts the window on, and the centring.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "placement.h"
#include "platform.h"

namespace testsupport {

struct Screen {
    platform::Rect area;
    unsigned dpi;
    bool main;
};

struct Arrangement {
    const char* what;
    std::vector<Screen> screens;

    // The monitors, with the frame that this rule gives at each one's DPI.
    template <class FrameRule>
    std::vector<platform::Monitor> monitors(FrameRule frame) const {
        std::vector<platform::Monitor> all;
        for (const Screen& s : screens) all.push_back({s.area, s.dpi, s.main, frame(s.dpi)});
        return all;
    }
};

inline const Arrangement kArrangements[] = {
    {"a screen at 100 % (main) and a laptop at 150 % on its right",
     {{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 1920, 1080}, 144, false}}},
    {"the mirror: the laptop at 150 % (main) and the screen at 100 % on its right",
     {{{0, 0, 1920, 1080}, 144, true}, {{1920, 0, 1920, 1080}, 96, false}}},
    {"a monitor at 200 % above the main one at 100 %",
     {{{0, 0, 1920, 1080}, 96, true}, {{0, -1440, 2560, 1440}, 192, false}}},
    {"the frame's halves tie on the main display at 100 % and one at 150 % on its left",
     {{{0, 0, 1912, 1080}, 96, true}, {{-1928, 0, 1928, 1080}, 144, false}}},
    {"1930 px at 150 % (main) beside 1920 px at 100 %",
     {{{0, 0, 1930, 1080}, 144, true}, {{1930, 0, 1920, 1080}, 96, false}}},
    {"one monitor at 100 %", {{{0, 0, 1920, 1080}, 96, true}}},
    {"one monitor at 150 %", {{{0, 0, 1920, 1080}, 144, true}}},
};

inline std::string show(const platform::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

// What Windows would object to in a centred placement, or "" when nothing: the monitor that
// holds the largest part of the frame has another scale (on equal parts, none of them the main
// display at the window's scale); the client area is not as the design scaled to that DPI, not
// centred on the desktop by that size, or not where the frame at that DPI puts it.
inline std::string disagreement(const std::vector<platform::Monitor>& monitors,
                                platform::Size design, const platform::Placement& placed) {
    const platform::Rect& f = placed.frame;
    std::vector<std::int64_t> parts;
    for (const platform::Monitor& m : monitors) {
        const std::int64_t w =
            std::min(f.left + f.width, m.area.left + m.area.width) - std::max(f.left, m.area.left);
        const std::int64_t h =
            std::min(f.top + f.height, m.area.top + m.area.height) - std::max(f.top, m.area.top);
        parts.push_back(w > 0 && h > 0 ? w * h : 0);
    }
    const std::int64_t largest = *std::max_element(parts.begin(), parts.end());
    bool anyOther = false, mainAtScale = false;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (parts[i] != largest) continue;
        anyOther = anyOther || monitors[i].dpi != placed.dpi;
        mainAtScale = mainAtScale || (monitors[i].main && monitors[i].dpi == placed.dpi);
    }
    if (anyOther && !mainAtScale) return "on a monitor of another scale";

    const platform::Rect& c = placed.client;
    if (c.width != forms::scaledLength(design.width, placed.dpi) ||
        c.height != forms::scaledLength(design.height, placed.dpi))
        return "the client area not at the window's scale";
    const platform::Rect desktop = forms::desktopOf(monitors);
    if (f.left != desktop.left + (desktop.width - c.width) / 2 ||
        f.top != desktop.top + (desktop.height - c.height) / 2)
        return "not centred by the client size";
    for (const platform::Monitor& m : monitors) {
        if (m.dpi != placed.dpi) continue;
        if (c.left - f.left != m.frame.left || c.top - f.top != m.frame.top ||
            f.left + f.width - (c.left + c.width) != m.frame.right ||
            f.top + f.height - (c.top + c.height) != m.frame.bottom)
            return "the frame at another scale than the client area";
        break;
    }
    return "";
}

}  // namespace testsupport
