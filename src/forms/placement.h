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

// The window of this design client size, at the DPI of the monitor it then stands on: its
// frame's top-left corner at `topLeft`, or, without one, centred on the desktop by the client
// size it has at that DPI. Of the DPIs of the monitors, the first one at which the window
// stands on a monitor of that very DPI, trying first the monitor at the desktop's centre (or at
// `topLeft`) and then each monitor the window lands on; so the system has no reason to scale
// it again once it is shown.
platform::Placement placeWindow(const std::vector<platform::Monitor>& monitors,
                                platform::Size design,
                                std::optional<platform::Point> topLeft = std::nullopt);

}  // namespace forms
