// The program's windows on GTK, for the rest of the backend.
#pragma once

#include <gtk/gtk.h>

#include "platform.h"

namespace platform::gtk {

// The GtkWindow of a window of the program; nullptr when there is no such window (now).
GtkWindow* nativeWindow(WindowId window);

// Brings a window on screen to the front, where the display lets it: on X11.
void bringToFront(GtkWindow* window);

// The label GTK itself gives a standard button ("_Open", "_Cancel", "_OK"), in the user's
// language: as the system draws these buttons in its language on Windows.
const char* systemLabel(const char* label);

}  // namespace platform::gtk
