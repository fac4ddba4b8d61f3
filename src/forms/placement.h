// Where a window comes up and at what scale, decided once from plain data: the monitors, each
// with its DPI and the window's frame there, and the client size of the 96-DPI design. The
// backends only carry the answer out, so a test of these functions tests what Windows is given.
#pragma once

#include <optional>
#include <vector>

#include "platform.h"

namespace forms {

// A length of the 96-DPI design at a DPI, rounded half away from zero, as Windows' MulDiv.
int scaledLength(int length, unsigned dpi);

// The rectangle that spans all monitors.
platform::Rect desktopOf(const std::vector<platform::Monitor>& monitors);

// The monitor Windows counts a window with this frame as standing on: the one that holds the
// largest part of it; of several that hold equal parts, the main display, else the first
// listed; when it touches none, the nearest. Null only when there are no monitors.
const platform::Monitor* monitorOf(const std::vector<platform::Monitor>& monitors,
                                   const platform::Rect& frame);

// True when every pixel of the rectangle is on a monitor.
bool whollyOnMonitors(const std::vector<platform::Monitor>& monitors, const platform::Rect& frame);

// The window of this design client size, at the DPI of the monitor it then stands on, so that
// the system has no reason to scale it again once it is shown.
//
// Centred on the desktop (without `topLeft`): by the client size it has at a DPI, whenever at
// that DPI it stands wholly on monitors and on one of that very DPI. The DPIs are tried in
// turn: the monitor's at the desktop's centre, then that of each monitor the window lands on,
// then every other. A desktop of monitors of different sizes, or not lined up, has corners
// where no monitor is, and its centre may be one: when no DPI gives such a window, it is
// centred on the monitor at the desktop's centre (else the nearest, of equal ones the main
// display), wholly inside it, at its DPI.
//
// With `topLeft`, the frame's top-left corner stays there, at the first DPI tried in the same
// order at which it stands on a monitor of that DPI (else that of the monitor at the corner).
platform::Placement placeWindow(const std::vector<platform::Monitor>& monitors,
                                platform::Size design,
                                std::optional<platform::Point> topLeft = std::nullopt);

}  // namespace forms
