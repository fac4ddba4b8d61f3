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
    {"a portrait main display and a landscape monitor on its right, lower down",
     {{{0, 0, 1080, 1920}, 96, true}, {{1080, 1500, 1920, 1080}, 96, false}}},
    {"three monitors in an L: two side by side, the third below the main one",
     {{{0, 0, 1920, 1080}, 96, true},
      {{1920, 0, 1920, 1080}, 96, false},
      {{0, 1080, 1920, 1080}, 96, false}}},
    {"a 1366 x 768 laptop (main) beside a portrait screen, tops aligned",
     {{{0, 0, 1366, 768}, 96, true}, {{1366, 0, 1080, 1920}, 96, false}}},
    {"a laptop at 150 % (main) with a 1280 x 1024 screen at 100 % below it",
     {{{0, 0, 1920, 1080}, 144, true}, {{320, 1080, 1280, 1024}, 96, false}}},
};

// The part of a rectangle on each monitor, in pixels.
inline std::vector<std::int64_t> partsOn(const std::vector<platform::Monitor>& monitors,
                                         const platform::Rect& r) {
    std::vector<std::int64_t> parts;
    for (const platform::Monitor& m : monitors) {
        const std::int64_t w =
            std::min(r.left + r.width, m.area.left + m.area.width) - std::max(r.left, m.area.left);
        const std::int64_t h =
            std::min(r.top + r.height, m.area.top + m.area.height) - std::max(r.top, m.area.top);
        parts.push_back(w > 0 && h > 0 ? w * h : 0);
    }
    return parts;
}

// Every pixel of the rectangle on a monitor: its parts add up to it, as no two monitors overlap.
inline bool whollyOn(const std::vector<platform::Monitor>& monitors, const platform::Rect& r) {
    std::int64_t on = 0;
    for (const std::int64_t part : partsOn(monitors, r)) on += part;
    return on == static_cast<std::int64_t>(r.width) * r.height;
}

// Windows counts a window with this frame on a monitor of this scale: the monitors that hold
// its largest part are of it, or the main display is one of them and is of it.
inline bool countedAt(const std::vector<platform::Monitor>& monitors, const platform::Rect& frame,
                      unsigned dpi) {
    const std::vector<std::int64_t> parts = partsOn(monitors, frame);
    const std::int64_t largest = *std::max_element(parts.begin(), parts.end());
    bool anyOther = false, mainAtScale = false;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (parts[i] != largest) continue;
        anyOther = anyOther || monitors[i].dpi != dpi;
        mainAtScale = mainAtScale || (monitors[i].main && monitors[i].dpi == dpi);
    }
    return !anyOther || mainAtScale;
}

// The window centred on the desktop by its client size at a DPI, worked out here apart from
// the code under test: the frame of a monitor of that DPI around it.
inline platform::Placement centredOnDesktop(const std::vector<platform::Monitor>& monitors,
                                            platform::Size design, unsigned dpi) {
    platform::Insets frame;
    for (const platform::Monitor& m : monitors) {
        if (m.dpi == dpi) {
            frame = m.frame;
            break;
        }
    }
    const platform::Rect desktop = forms::desktopOf(monitors);
    const int width = forms::scaledLength(design.width, dpi);
    const int height = forms::scaledLength(design.height, dpi);
    const int left = desktop.left + (desktop.width - width) / 2;
    const int top = desktop.top + (desktop.height - height) / 2;
    return {dpi,
            {left, top, width + frame.left + frame.right, height + frame.top + frame.bottom},
            {left + frame.left, top + frame.top, width, height}};
}

inline std::string show(const platform::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

inline bool same(const platform::Rect& a, const platform::Rect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// What a user or Windows would object to in a placement, or "" when nothing: a part of the
// frame where no monitor is; the window counted on a monitor of another scale; the client area
// not as the design scaled to that DPI, or not where the frame at that DPI puts it; the window
// neither centred on the desktop by its client size nor centred on one monitor, frame and all.
inline std::string disagreement(const std::vector<platform::Monitor>& monitors,
                                platform::Size design, const platform::Placement& placed) {
    const platform::Rect& f = placed.frame;
    if (!whollyOn(monitors, f)) return "a part of the frame on no monitor";
    if (!countedAt(monitors, f, placed.dpi)) return "on a monitor of another scale";

    const platform::Rect& c = placed.client;
    if (c.width != forms::scaledLength(design.width, placed.dpi) ||
        c.height != forms::scaledLength(design.height, placed.dpi))
        return "the client area not at the window's scale";
    for (const platform::Monitor& m : monitors) {
        if (m.dpi != placed.dpi) continue;
        if (c.left - f.left != m.frame.left || c.top - f.top != m.frame.top ||
            f.left + f.width - (c.left + c.width) != m.frame.right ||
            f.top + f.height - (c.top + c.height) != m.frame.bottom)
            return "the frame at another scale than the client area";
        break;
    }
    if (same(centredOnDesktop(monitors, design, placed.dpi).frame, f)) return "";
    for (const platform::Monitor& m : monitors) {
        if (m.dpi == placed.dpi && f.left == m.area.left + (m.area.width - f.width) / 2 &&
            f.top == m.area.top + (m.area.height - f.height) / 2)
            return "";
    }
    return "centred neither on the desktop nor on a monitor";
}

}  // namespace testsupport
