// The frame Windows 10 draws around a sizeable window with a title bar, at a DPI: the sizing
// border and its padding, 4 pixels each at 96 DPI, on every side, and the title bar of 23 above,
// each scaled as Windows scales its metrics. Borders and title bar in its default theme.
#pragma once

#include "placement.h"
#include "platform.h"

namespace testsupport {

inline platform::Insets windows10Frame(unsigned dpi) {
    const int border = 2 * forms::scaledLength(4, dpi);
    return {border, border + forms::scaledLength(23, dpi), border, border};
}

}  // namespace testsupport
