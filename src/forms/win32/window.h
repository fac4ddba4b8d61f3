// The program's windows on Win32, for the rest of the backend.
#pragma once

#include <windows.h>

#include "platform.h"

namespace platform::win32 {

// Registers the class of the program's windows, with the program file's icon group MAINICON.
void registerWindowClass();

// The native window of a window of the program; nullptr when there is no such window (now).
HWND nativeWindow(WindowId window);

}  // namespace platform::win32
