// Scaling on Win32: the DPI of a window's monitor, lengths, the font and the frame at a DPI.
#include "dpi.h"

#include "placement.h"

namespace platform::win32 {
namespace {

template <class F>
F lookUp(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    // Through void (*)(), the function type that converts to any other without a warning.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

struct NewerApi {
    // Windows 10 1607.
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* enableNonClientDpiScaling)(HWND) = nullptr;
    // Windows 8.1, shcore.dll: a monitor's DPI.
    HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
};

const NewerApi& newerApi() {
    static const NewerApi api = [] {
        NewerApi found;
        const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        found.getDpiForWindow = lookUp<decltype(found.getDpiForWindow)>(user32, "GetDpiForWindow");
        found.systemParametersInfoForDpi = lookUp<decltype(found.systemParametersInfoForDpi)>(
            user32, "SystemParametersInfoForDpi");
        found.adjustWindowRectExForDpi =
            lookUp<decltype(found.adjustWindowRectExForDpi)>(user32, "AdjustWindowRectExForDpi");
        found.enableNonClientDpiScaling =
            lookUp<decltype(found.enableNonClientDpiScaling)>(user32, "EnableNonClientDpiScaling");
        // From System32 only; Windows 7 has no shcore.dll (and without KB2533623 not even
        // that flag, so the load fails there as it should).
        const HMODULE shcore =
            ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        found.getDpiForMonitor =
            lookUp<decltype(found.getDpiForMonitor)>(shcore, "GetDpiForMonitor");
        return found;
    }();
    return api;
}

// The DPI of the screen as this process sees it: the system DPI (the primary monitor's when
// the user signed in). SystemParametersInfoW gives its metrics at this DPI.
UINT systemDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

UINT monitorDpi(HMONITOR monitor) {
    if (const auto& forMonitor = newerApi().getDpiForMonitor; forMonitor != nullptr) {
        UINT x = 0, y = 0;
        constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
        if (SUCCEEDED(forMonitor(monitor, kEffectiveDpi, &x, &y)) && y != 0) return y;
    }
    return systemDpi();  // Windows 7 and 8 scale every monitor alike
}

UINT windowDpi(HWND hwnd) {
    if (const auto& forWindow = newerApi().getDpiForWindow; forWindow != nullptr) {
        if (const UINT dpi = forWindow(hwnd); dpi != 0) return dpi;
    }
    return monitorDpi(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
}

int scaled(int length, UINT dpi) { return forms::scaledLength(length, dpi); }

// At the system DPI it is exactly the font SystemParametersInfoW gives, already at that DPI:
// it is not scaled again.
HFONT createMessageFont(UINT dpi) {
    const UINT system = systemDpi();
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    const auto& forDpi = newerApi().systemParametersInfoForDpi;
    if (dpi != system && forDpi != nullptr &&
        forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        font = metrics.lfMessageFont;
    } else {
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            font = metrics.lfMessageFont;
        } else {
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        }
        if (dpi != system) {
            font.lfHeight =
                ::MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(system));
        }
    }
    return ::CreateFontIndirectW(&font);
}

Insets frameInsets(DWORD style, UINT dpi) {
    RECT frame{0, 0, 0, 0};
    const auto& forDpi = newerApi().adjustWindowRectExForDpi;
    if (forDpi == nullptr || !forDpi(&frame, style, FALSE, 0, dpi)) {
        ::AdjustWindowRectEx(&frame, style, FALSE, 0);
    }
    return {-frame.left, -frame.top, frame.right, frame.bottom};
}

void enableNonClientScaling(HWND hwnd) {
    if (const auto& enable = newerApi().enableNonClientDpiScaling; enable != nullptr) enable(hwnd);
}

}  // namespace platform::win32
