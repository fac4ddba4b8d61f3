// Scaling on Win32. The layout is designed at 96 DPI; the manifest declares the process
// per-monitor DPI aware, so Windows stretches nothing and the window scales its layout to its
// monitor's DPI itself. What came after Windows 7 is looked up at run time.
#pragma once

#include <windows.h>

#include "platform.h"

namespace platform::win32 {

// The DPI of a monitor.
UINT monitorDpi(HMONITOR monitor);

// The DPI of the monitor the window is on.
UINT windowDpi(HWND hwnd);

// A length of the 96-DPI design at this DPI, rounded as the placement of windows rounds it.
int scaled(int length, UINT dpi);

// The system's message font at this DPI, as the buttons show their captions; the caller owns
// it.
HFONT createMessageFont(UINT dpi);

// How far the frame of a window of this style reaches out around its client area, at this DPI.
Insets frameInsets(DWORD style, UINT dpi);

// Has Windows 10 from 1607 scale the window's title bar too (per monitor, version 1; version 2
// scales it anyway). Call it as the window is created.
void enableNonClientScaling(HWND hwnd);

}  // namespace platform::win32
