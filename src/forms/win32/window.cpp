// The program's windows on Win32: a window class of our own with push buttons, laid out from
// the 96-DPI design at the DPI of the window's monitor, and keeping the focus as a dialog does.
#include "window.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "dpi.h"
#include "utf16.h"
#include "window_registry.h"

namespace platform {
namespace win32 {
namespace {

using encoding::widen;

constexpr wchar_t kWindowClass[] = L"project1.Form";
constexpr int kFirstButtonId = 100;                  // control ids of the buttons: 100 + their id
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;  // sizeable, system menu, minimise, maximise

struct NativeButton {
    HWND hwnd = nullptr;
    ButtonLayout design;  // at 96 DPI
};

struct NativeWindow {
    HWND hwnd = nullptr;
    WindowEvents* events = nullptr;
    std::vector<NativeButton> buttons;  // in tab order
    SIZE client{};                      // the client area's size at 96 DPI
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    bool placing = false;  // being placed by showWindow, at the DPI it was laid out at
    HFONT font = nullptr;  // the buttons' font at dpi, owned
    // The control that had the focus last, which gets it back when the window is activated,
    // as a dialog's does.
    HWND focus = nullptr;
};

WindowRegistry<NativeWindow>& windows() {
    static WindowRegistry<NativeWindow> all;
    return all;
}

NativeWindow* findWindow(WindowId window) { return windows().find(window); }

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

void rememberFocus(NativeWindow& window) {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(window.hwnd, focus)) window.focus = focus;
}

void restoreFocus(const NativeWindow& window) {
    HWND target = window.focus;
    if (target == nullptr || !::IsChild(window.hwnd, target) || !::IsWindowEnabled(target)) {
        target = window.buttons.empty() ? nullptr : window.buttons.front().hwnd;
    }
    if (target != nullptr) ::SetFocus(target);
}

// The window's outer size at a DPI.
SIZE windowSize(const NativeWindow& window, UINT dpi) {
    const Insets frame = frameInsets(kWindowStyle, dpi);
    return {scaled(window.client.cx, dpi) + frame.left + frame.right,
            scaled(window.client.cy, dpi) + frame.top + frame.bottom};
}

// Places the buttons and gives them the font for the window's DPI, from the 96-DPI design.
void layOutButtons(NativeWindow& window) {
    const HFONT old = window.font;
    window.font = createMessageFont(window.dpi);
    for (const NativeButton& button : window.buttons) {
        const ButtonLayout& b = button.design;
        ::SetWindowPos(button.hwnd, nullptr, scaled(b.left, window.dpi), scaled(b.top, window.dpi),
                       scaled(b.width, window.dpi), scaled(b.height, window.dpi),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(button.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(window.font), TRUE);
    }
    if (old != nullptr) ::DeleteObject(old);
}

// The window counted as on a monitor of another scale: this frame, and its buttons and font
// scaled anew from the design.
void takeDpi(NativeWindow& window, UINT dpi, const RECT& frame) {
    window.dpi = dpi;
    ::SetWindowPos(window.hwnd, nullptr, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layOutButtons(window);
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(monitor, &info)) return TRUE;
    Monitor found;
    const RECT& r = info.rcMonitor;
    found.area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    found.dpi = monitorDpi(monitor);
    found.main = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    found.frame = frameInsets(kWindowStyle, found.dpi);
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back(found);
    return TRUE;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientScaling(hwnd);
    }
    auto* window = reinterpret_cast<NativeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window != nullptr) {
        switch (message) {
            case WM_COMMAND:
                if (HIWORD(wParam) == BN_CLICKED && lParam != 0 &&
                    LOWORD(wParam) >= kFirstButtonId) {
                    const int id = LOWORD(wParam) - kFirstButtonId;
                    // Before the click opens a modal dialog or box, which takes the focus
                    // from the disabled window.
                    rememberFocus(*window);
                    deliverGuarded([&] { window->events->buttonClicked(id); });
                    return 0;
                }
                // IDOK and IDCANCEL from IsDialogMessage (Return where no button is focused,
                // Esc) do nothing, as the window has no OK or Cancel button.
                break;
            case DM_GETDEFID: {
                // IsDialogMessage asks for the default button when Return is pressed on a
                // control that is not one. Ours are plain push buttons (none looks like the
                // default one), so without an answer the Return would become IDOK: the
                // focused button is the default, and Return presses it.
                const HWND focus = ::GetFocus();
                const int id =
                    focus != nullptr && ::GetParent(focus) == hwnd ? ::GetDlgCtrlID(focus) : 0;
                return id >= kFirstButtonId ? MAKELRESULT(id, DC_HASDEFID) : 0;
            }
            case WM_ACTIVATE:
                // As in a dialog: the focus goes back to the control that had it last.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    rememberFocus(*window);
                } else if (HIWORD(wParam) == 0) {  // not minimised
                    restoreFocus(*window);
                    return 0;
                }
                break;
            case WM_SETFOCUS:
                restoreFocus(*window);
                return 0;
            case WM_DPICHANGED:
                // While showWindow places the window it checks the scale itself, once placed.
                if (window->placing) return 0;
                // Moved to a monitor of another scale: the rectangle Windows suggests.
                takeDpi(*window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                return 0;
            case WM_CLOSE:  // closing the window asks the program to end; it is destroyed then
                deliverGuarded([&] { window->events->closeRequested(); });
                return 0;
            default:
                break;
        }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void registerWindowClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance();
    windowClass.hIcon = static_cast<HICON>(
        ::LoadImageW(instance(), L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                     ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(
        ::LoadImageW(instance(), L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                     ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);
}

HWND nativeWindow(WindowId window) {
    const NativeWindow* found = findWindow(window);
    return found != nullptr ? found->hwnd : nullptr;
}

}  // namespace win32

using namespace win32;

WindowId createWindow(const WindowLayout& layout, WindowEvents& events) {
    auto window = std::make_unique<NativeWindow>();
    window->events = &events;
    window->client = {layout.clientWidth, layout.clientHeight};
    const SIZE designFrame = windowSize(*window, USER_DEFAULT_SCREEN_DPI);
    window->hwnd = ::CreateWindowExW(0, kWindowClass, widen(layout.caption).c_str(), kWindowStyle,
                                     CW_USEDEFAULT, CW_USEDEFAULT, designFrame.cx, designFrame.cy,
                                     nullptr, nullptr, instance(), window.get());
    if (window->hwnd == nullptr) throw std::runtime_error("The window cannot be created");

    // Scaled to the DPI of the monitor it is created on; showWindow scales it again for the
    // monitor it is shown on.
    window->dpi = windowDpi(window->hwnd);
    if (window->dpi != USER_DEFAULT_SCREEN_DPI) {
        const SIZE frame = windowSize(*window, window->dpi);
        ::SetWindowPos(window->hwnd, nullptr, 0, 0, frame.cx, frame.cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Created in tab order: the order of creation is the order of the Tab key.
    for (const ButtonLayout& b : layout.buttons) {
        const HWND button = ::CreateWindowExW(
            0, L"BUTTON", widen(b.caption).c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window->hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + b.id)), instance(),
            nullptr);
        window->buttons.push_back({button, b});
    }
    layOutButtons(*window);
    const auto id = reinterpret_cast<WindowId>(window->hwnd);
    windows().add(id, std::move(window));
    return id;
}

void destroyWindow(WindowId window) {
    const std::unique_ptr<NativeWindow> native = windows().remove(window);
    if (native == nullptr) return;
    ::DestroyWindow(native->hwnd);
    if (native->font != nullptr) ::DeleteObject(native->font);
}

std::vector<Monitor> monitors(WindowId /*window*/) {
    std::vector<Monitor> all;
    ::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&all));
    return all;
}

void showWindow(WindowId window, const Placement& placement) {
    NativeWindow* found = findWindow(window);
    if (found == nullptr) return;
    // Laid out, sized and placed while still hidden, so that it comes up at its scale and is
    // not moved to a rectangle Windows suggests.
    if (placement.dpi != found->dpi) {
        found->dpi = placement.dpi;
        layOutButtons(*found);
    }
    const Rect& frame = placement.frame;
    found->placing = true;
    ::SetWindowPos(found->hwnd, nullptr, frame.left, frame.top, frame.width, frame.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // Should Windows count it as on a monitor of another scale after all (its rounding, or a
    // monitor changed meanwhile), it takes that scale, in place, as when moved there: once,
    // still placing, so that a window resized onto the other monitor again is not scaled back
    // and forth.
    if (const UINT actual = windowDpi(found->hwnd); actual != found->dpi) {
        const SIZE size = windowSize(*found, actual);
        takeDpi(*found, actual, {frame.left, frame.top, frame.left + size.cx, frame.top + size.cy});
    }
    found->placing = false;
    ::ShowWindow(found->hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(found->hwnd);
    restoreFocus(*found);
}

}  // namespace platform
