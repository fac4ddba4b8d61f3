// Where a window comes up and at what scale: one decision from the monitors and the design.
#include "placement.h"

#include <algorithm>
#include <cstdint>

namespace forms {
namespace {

using platform::Monitor;
using platform::Placement;
using platform::Point;
using platform::Rect;

std::int64_t overlap(const Rect& a, const Rect& b) {
    const std::int64_t width =
        std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const std::int64_t height =
        std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The squared distance between two rectangles that do not meet.
std::int64_t gap(const Rect& a, const Rect& b) {
    const std::int64_t dx = std::max({0, b.left - (a.left + a.width), a.left - (b.left + b.width)});
    const std::int64_t dy = std::max({0, b.top - (a.top + a.height), a.top - (b.top + b.height)});
    return dx * dx + dy * dy;
}

bool contains(const Rect& r, int x, int y) {
    return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
}

// The window at a DPI, with its frame's top-left corner where `cornerFor` puts a frame of its
// size and client offset.
template <class CornerFor>
Placement sized(unsigned dpi, const platform::Insets& frame, platform::Size design,
                CornerFor cornerFor) {
    const int width = scaledLength(design.width, dpi);
    const int height = scaledLength(design.height, dpi);
    Placement placement;
    placement.dpi = dpi;
    placement.frame.width = width + frame.left + frame.right;
    placement.frame.height = height + frame.top + frame.bottom;
    const Point corner = cornerFor(placement.frame, width, height);
    placement.frame.left = corner.x;
    placement.frame.top = corner.y;
    placement.client = {corner.x + frame.left, corner.y + frame.top, width, height};
    return placement;
}

// The window at a DPI: centred on the desktop by its client size there, or with the frame at
// topLeft.
Placement onDesktop(unsigned dpi, const std::vector<Monitor>& monitors, platform::Size design,
                    const std::optional<Point>& topLeft) {
    platform::Insets frame;
    for (const Monitor& m : monitors) {
        if (m.dpi == dpi) {
            frame = m.frame;
            break;
        }
    }
    return sized(dpi, frame, design, [&](const Rect&, int width, int height) {
        if (topLeft) return *topLeft;
        // By the client size alone, each half truncated toward zero.
        const Rect desktop = desktopOf(monitors);
        return Point{desktop.left + (desktop.width - width) / 2,
                     desktop.top + (desktop.height - height) / 2};
    });
}

// The window centred on one monitor, frame and all, at its DPI. A window larger than the
// monitor starts at its edge, so that the title bar is on it.
Placement onMonitor(const Monitor& monitor, platform::Size design) {
    return sized(monitor.dpi, monitor.frame, design, [&](const Rect& frame, int, int) {
        const Rect& area = monitor.area;
        return Point{area.left + std::max(0, area.width - frame.width) / 2,
                     area.top + std::max(0, area.height - frame.height) / 2};
    });
}

// True when Windows counts a window with this frame as on a monitor of this DPI: the monitors
// that hold its largest part are all of it, or the main display is among them and is of it.
bool standsAt(const std::vector<Monitor>& monitors, const Rect& frame, unsigned dpi) {
    std::int64_t largest = 0;
    for (const Monitor& m : monitors) largest = std::max(largest, overlap(m.area, frame));
    if (largest == 0) return monitorOf(monitors, frame)->dpi == dpi;
    bool all = true;
    for (const Monitor& m : monitors) {
        if (overlap(m.area, frame) != largest) continue;
        if (m.main) return m.dpi == dpi;
        all = all && m.dpi == dpi;
    }
    return all;
}

}  // namespace

int scaledLength(int length, unsigned dpi) {
    const std::int64_t product = static_cast<std::int64_t>(length) * dpi;
    return static_cast<int>((product + (product < 0 ? -48 : 48)) / 96);
}

Rect desktopOf(const std::vector<Monitor>& monitors) {
    if (monitors.empty()) return {};
    Rect all = monitors.front().area;
    for (const Monitor& m : monitors) {
        const int right = std::max(all.left + all.width, m.area.left + m.area.width);
        const int bottom = std::max(all.top + all.height, m.area.top + m.area.height);
        all.left = std::min(all.left, m.area.left);
        all.top = std::min(all.top, m.area.top);
        all.width = right - all.left;
        all.height = bottom - all.top;
    }
    return all;
}

const Monitor* monitorOf(const std::vector<Monitor>& monitors, const Rect& frame) {
    const Monitor* best = nullptr;
    std::int64_t bestArea = 0;
    for (const Monitor& m : monitors) {
        const std::int64_t area = overlap(m.area, frame);
        if (area > bestArea || (area == bestArea && area > 0 && m.main && !best->main)) {
            best = &m;
            bestArea = area;
        }
    }
    if (best != nullptr) return best;
    for (const Monitor& m : monitors) {
        if (best == nullptr || gap(m.area, frame) < gap(best->area, frame) ||
            (gap(m.area, frame) == gap(best->area, frame) && m.main && !best->main)) {
            best = &m;
        }
    }
    return best;
}

bool whollyOnMonitors(const std::vector<Monitor>& monitors, const Rect& frame) {
    if (frame.width <= 0 || frame.height <= 0) return true;
    // The monitors' edges cut the rectangle into cells, each of them wholly on a monitor or
    // wholly off every one: one corner of each tells which.
    std::vector<int> xs{frame.left, frame.left + frame.width};
    std::vector<int> ys{frame.top, frame.top + frame.height};
    for (const Monitor& m : monitors) {
        for (const int x : {m.area.left, m.area.left + m.area.width}) {
            if (x > xs[0] && x < xs[1]) xs.push_back(x);
        }
        for (const int y : {m.area.top, m.area.top + m.area.height}) {
            if (y > ys[0] && y < ys[1]) ys.push_back(y);
        }
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
            const bool covered =
                std::any_of(monitors.begin(), monitors.end(),
                            [&](const Monitor& m) { return contains(m.area, xs[i], ys[j]); });
            if (!covered) return false;
        }
    }
    return true;
}

Placement placeWindow(const std::vector<Monitor>& monitors, platform::Size design,
                      std::optional<Point> topLeft) {
    if (monitors.empty()) return onDesktop(96, monitors, design, topLeft);
    // Where the window is meant to be: the desktop's centre, or its corner.
    Rect point;
    if (topLeft) {
        point = {topLeft->x, topLeft->y, 1, 1};
    } else {
        const Rect desktop = desktopOf(monitors);
        point = {desktop.left + desktop.width / 2, desktop.top + desktop.height / 2, 1, 1};
    }
    const Monitor& there = *monitorOf(monitors, point);

    // The monitor there, then the one the window lands on at that scale, and so on; then every
    // other scale. At a scale the window is larger or smaller, so it can land on another
    // monitor than the one that gave the scale.
    std::vector<unsigned> tried;
    const auto triedAlready = [&](unsigned dpi) {
        return std::find(tried.begin(), tried.end(), dpi) != tried.end();
    };
    unsigned landsOn = there.dpi;
    // The window at this scale, when it stands where it should; the scale it lands at is kept.
    const auto attempt = [&](unsigned dpi) -> std::optional<Placement> {
        tried.push_back(dpi);
        Placement placement = onDesktop(dpi, monitors, design, topLeft);
        landsOn = monitorOf(monitors, placement.frame)->dpi;
        if (!standsAt(monitors, placement.frame, dpi)) return std::nullopt;
        if (!topLeft && !whollyOnMonitors(monitors, placement.frame)) return std::nullopt;
        return placement;
    };
    while (!triedAlready(landsOn)) {
        if (auto placement = attempt(landsOn)) return *placement;
    }
    for (const Monitor& m : monitors) {
        if (triedAlready(m.dpi)) continue;
        if (auto placement = attempt(m.dpi)) return *placement;
    }
    // A corner asked for stays, at the scale of the monitor there; the backend takes the scale
    // the system gives it, should it differ.
    if (topLeft) return onDesktop(there.dpi, monitors, design, topLeft);
    return onMonitor(there, design);
}

}  // namespace forms
