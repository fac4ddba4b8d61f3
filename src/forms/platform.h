// The narrow backend under the component layer: everything the forms need of the platform.
// One implementation per platform, each in a folder of its own (win32/, gtk/); the tests link a
// scripted one. A C++ exception never crosses a native callback: the forms catch every
// failure where they deliver an event, and backends guard their callbacks as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using WindowId = std::uintptr_t;

struct ButtonLayout {
    int id = 0;
    int left = 0, top = 0, width = 0, height = 0;  // client coordinates
    std::string caption;
};

// A top-level window: sizeable, with system menu, minimise and maximise boxes.
struct WindowLayout {
    std::string caption;
    int clientWidth = 0, clientHeight = 0;
    std::vector<ButtonLayout> buttons;  // in tab order: the Tab key goes from each to the next
};

// A backend may end the process by throwing this from endProcess (the scripted one does, so
// that a test survives the end of the program). Nothing in the forms catches it.
struct ProcessEnded {
    int exitCode;
};

// What a native window reports. The forms handle every failure inside these; the only
// thing that can leave them is ProcessEnded.
class WindowEvents {
  public:
    virtual void buttonClicked(int id) = 0;
    virtual void closeRequested() = 0;

  protected:
    ~WindowEvents() = default;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct Size {
    int width = 0, height = 0;
};

struct Point {
    int x = 0, y = 0;
};

// How far a window's frame (borders and title bar) reaches out around its client area.
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A monitor, as a window of the program would stand on it.
struct Monitor {
    Rect area;          // in desktop coordinates
    unsigned dpi = 96;  // its scale: 96 is 100 %
    bool main = false;  // the main display
    Insets frame;       // the window's frame at this monitor's DPI
};

// Where a window is shown, and at what scale: its frame and client area, both at that DPI.
struct Placement {
    unsigned dpi = 96;
    Rect frame;
    Rect client;
};

struct FileType {
    std::string label;
    std::string pattern;  // such as "*.txt"
};

struct OpenDialogRequest {
    std::string title;
    std::string initialDir;  // as the program names it, "C:\\..."; empty for the default
    std::vector<FileType> fileTypes;
    std::string defaultExt;  // without the dot
    std::string fileName;    // preset name, empty for none
    bool sizing = true;
    bool detailView = false;
    std::optional<WindowId> owner;  // a visible owner window, if any
};

// Starts the windowing layer (on Windows also OLE on this thread). `iconPng` is the program's
// icon as a PNG picture, which its windows and boxes show where the program file carries no
// icon; on Windows the program file's own icon group MAINICON serves, and it is not read.
void initialize(std::string_view iconPng);

// A resource stored in the program file, by name.
std::optional<std::string> findResource(std::string_view name);

// Creates a top-level window with its buttons, still hidden. The layout is designed at 96
// pixels per inch; a backend whose display is scaled otherwise scales it to the display.
WindowId createWindow(const WindowLayout& layout, WindowEvents& events);
void destroyWindow(WindowId window);

// The monitors, each with the window's frame at its DPI. A backend that scales by itself gives
// every monitor 96 DPI, in its own units.
std::vector<Monitor> monitors(WindowId window);

// Sizes and places the hidden window as decided, lays it out at that DPI, then shows it and
// brings it to the front. Should the system count the window as on a monitor of another
// scale after all, it takes that scale, as when it is moved there.
void showWindow(WindowId window, const Placement& placement);

// Handles every message waiting now, without waiting for more.
void processMessages();

// Waits until the next message arrives.
void waitMessage();

// Shows the file-open dialog modally. The full path of the accepted file in UTF-8, or
// nothing when the dialog was cancelled or closed.
std::optional<std::string> showOpenDialog(const OpenDialogRequest& request);

// Shows the modal error box with OK (the default) and Cancel; true for OK. With an owner (a
// window of the program on screen) the box belongs to it, and the owner takes no input while
// the box is open.
bool showErrorBox(const std::string& caption, const std::string& text,
                  std::optional<WindowId> owner);

// Shows a modal error box with OK alone, before any window of the program: what keeps the
// program from starting, for a user who started it from the menu.
void showNotice(const std::string& caption, const std::string& text);

// Sleeps without handling any message.
void sleep(unsigned milliseconds);

// Ends the process at once with this exit code.
[[noreturn]] void endProcess(int exitCode);

// The file name of the program's executable, without folder and extension.
std::string executableName();

// For the backends: runs a window event from a native callback, which no C++ exception may
// cross. The forms handle every failure of an event themselves; this is the last guard.
template <class F>
void deliverGuarded(F&& event) noexcept {
    try {
        event();
    } catch (...) {
    }
}

}  // namespace platform
