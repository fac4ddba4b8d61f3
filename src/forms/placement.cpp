// Where a window comes up and at what scale: one decision from the monitors and the design.
#include "placement.h"

#include <algorithm>
#include <cstdint>

namespace forms {
namespace {

using platform::Monitor;
using platform::Placement;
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

// The window at a DPI: its client size there, centred by it or with the frame at topLeft.
Placement at(unsigned dpi, const std::vector<Monitor>& monitors, platform::Size design,
             const std::optional<platform::Point>& topLeft) {
    platform::Insets frame;
    for (const Monitor& m : monitors) {
        if (m.dpi == dpi) {
            frame = m.frame;
            break;
        }
    }
    const int width = scaledLength(design.width, dpi);
    const int height = scaledLength(design.height, dpi);
    platform::Point corner;
    if (topLeft) {
        corner = *topLeft;
    } else {
        // By the client size alone, each half truncated toward zero.
        const Rect desktop = desktopOf(monitors);
        corner = {desktop.left + (desktop.width - width) / 2,
                  desktop.top + (desktop.height - height) / 2};
    }
    Placement placement;
    placement.dpi = dpi;
    placement.frame = {corner.x, corner.y, width + frame.left + frame.right,
                       height + frame.top + frame.bottom};
    placement.client = {corner.x + frame.left, corner.y + frame.top, width, height};
    return placement;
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

Placement placeWindow(const std::vector<Monitor>& monitors, platform::Size design,
                      std::optional<platform::Point> topLeft) {
    if (monitors.empty()) return at(96, monitors, design, topLeft);
    // Where the window is meant to be: the desktop's centre, or its corner.
    Rect point;
    if (topLeft) {
        point = {topLeft->x, topLeft->y, 1, 1};
    } else {
        const Rect desktop = desktopOf(monitors);
        point = {desktop.left + desktop.width / 2, desktop.top + desktop.height / 2, 1, 1};
    }
    const unsigned first = monitorOf(monitors, point)->dpi;

    // The monitor there, then the one the window lands on at that scale, and so on; then every
    // other scale. At a scale the window is larger or smaller, so it can land on another
    // monitor than the one that gave the scale.
    std::vector<unsigned> tried;
    const auto triedAlready = [&](unsigned dpi) {
        return std::find(tried.begin(), tried.end(), dpi) != tried.end();
    };
    // The window at this scale, and the scale of the monitor it then stands on.
    const auto attempt = [&](unsigned dpi, unsigned& landsOn) {
        tried.push_back(dpi);
        Placement placement = at(dpi, monitors, design, topLeft);
        landsOn = monitorOf(monitors, placement.frame)->dpi;
        return placement;
    };
    unsigned landsOn = first;
    while (!triedAlready(landsOn)) {
        const unsigned dpi = landsOn;
        Placement placement = attempt(dpi, landsOn);
        if (landsOn == dpi) return placement;
    }
    for (const Monitor& m : monitors) {
        if (triedAlready(m.dpi)) continue;
        Placement placement = attempt(m.dpi, landsOn);
        if (landsOn == m.dpi) return placement;
    }
    // No scale at which the window stands on a monitor of that scale (contrived arrangements
    // only): the first; the backend then takes the scale the system gives it.
    return at(first, monitors, design, topLeft);
}

}  // namespace forms
