// The Win32 backend: a window of our own class with push buttons, the common file-open
// dialog (IFileOpenDialog), MessageBoxW for the error box, and the message loop.
#include <windows.h>
// Before the shell headers, which rely on it.
#include <commctrl.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform.h"
#include "utf16.h"

namespace platform {
namespace {

using paths::narrow;
using paths::widen;

constexpr wchar_t kWindowClass[] = L"project1.Form";
constexpr int kFirstButtonId = 100;  // control ids of the buttons: 100 + their id

// --- Scaling -------------------------------------------------------------------------------
// The layout is designed at 96 DPI. The manifest declares the process per-monitor DPI aware,
// so Windows stretches nothing: the window scales its layout to its monitor's DPI itself.
// The exe must start on Windows 7, so what came later is looked up at run time.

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
    // Windows 8.1, shcore.dll: a monitor's DPI where there is no GetDpiForWindow.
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
        if (found.getDpiForWindow == nullptr) {
            // From System32 only; a Windows 7 without that flag (KB2533623) has no shcore.dll.
            const HMODULE shcore =
                ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            found.getDpiForMonitor =
                lookUp<decltype(found.getDpiForMonitor)>(shcore, "GetDpiForMonitor");
        }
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

// The DPI of the monitor the window is on.
UINT windowDpi(HWND hwnd) {
    const NewerApi& api = newerApi();
    if (api.getDpiForWindow != nullptr) {
        if (const UINT dpi = api.getDpiForWindow(hwnd); dpi != 0) return dpi;
    }
    if (api.getDpiForMonitor != nullptr) {
        UINT x = 0, y = 0;
        constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
        if (SUCCEEDED(api.getDpiForMonitor(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST),
                                           kEffectiveDpi, &x, &y)) &&
            y != 0) {
            return y;
        }
    }
    return systemDpi();
}

// A length of the 96-DPI design at this DPI, rounded.
int scaled(int length, UINT dpi) {
    return ::MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// The system's message font at this DPI, as the buttons show their captions. At the system
// DPI it is exactly the font SystemParametersInfoW gives, already at that DPI: it is not
// scaled again.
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

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;  // sizeable, system menu, minimise, maximise

// The window's outer size for a client area of this size at this DPI.
SIZE frameSize(int clientWidth, int clientHeight, UINT dpi) {
    RECT frame{0, 0, clientWidth, clientHeight};
    const auto& forDpi = newerApi().adjustWindowRectExForDpi;
    if (forDpi == nullptr || !forDpi(&frame, kWindowStyle, FALSE, 0, dpi)) {
        ::AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// --- Windows -------------------------------------------------------------------------------

struct NativeButton {
    HWND hwnd = nullptr;
    ButtonLayout design;  // at 96 DPI
};

struct NativeWindow {
    HWND hwnd = nullptr;
    WindowEvents* events = nullptr;
    std::vector<NativeButton> buttons;  // in tab order
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    HFONT font = nullptr;  // the buttons' font at dpi, owned
    // The control that had the focus last, which gets it back when the window is activated,
    // as a dialog's does.
    HWND focus = nullptr;
};

std::map<WindowId, std::unique_ptr<NativeWindow>>& windows() {
    static std::map<WindowId, std::unique_ptr<NativeWindow>> all;
    return all;
}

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

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Per monitor (version 1) on Windows 10 1607: the title bar scales too. Version 2
        // scales it anyway.
        if (const auto& enable = newerApi().enableNonClientDpiScaling; enable != nullptr) {
            enable(hwnd);
        }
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
            case WM_DPICHANGED: {
                // Moved to a monitor of another scale: the suggested rectangle, and the
                // buttons and font scaled anew from the design.
                window->dpi = HIWORD(wParam);
                const auto* suggested = reinterpret_cast<const RECT*>(lParam);
                ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                               suggested->right - suggested->left,
                               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                layOutButtons(*window);
                return 0;
            }
            case WM_CLOSE:  // closing the window asks the program to end; it is destroyed then
                deliverGuarded([&] { window->events->closeRequested(); });
                return 0;
            default:
                break;
        }
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Switches the dialog's file list to the detail view whenever it shows a folder.
class DetailViewEvents : public IFileDialogEvents {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
            *object = static_cast<IFileDialogEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
        // The view is reached through the dialog's top-level browser.
        IServiceProvider* services = nullptr;
        if (FAILED(dialog->QueryInterface(IID_IServiceProvider,
                                          reinterpret_cast<void**>(&services)))) {
            return S_OK;
        }
        IShellBrowser* browser = nullptr;
        if (SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                             reinterpret_cast<void**>(&browser)))) {
            IShellView* view = nullptr;
            if (SUCCEEDED(browser->QueryActiveShellView(&view))) {
                IFolderView* folderView = nullptr;
                if (SUCCEEDED(view->QueryInterface(IID_IFolderView,
                                                   reinterpret_cast<void**>(&folderView)))) {
                    folderView->SetCurrentViewMode(FVM_DETAILS);
                    folderView->Release();
                }
                view->Release();
            }
            browser->Release();
        }
        services->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                               FDE_SHAREVIOLATION_RESPONSE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                          FDE_OVERWRITE_RESPONSE*) override {
        return E_NOTIMPL;
    }

  private:
    virtual ~DetailViewEvents() = default;
    ULONG references_ = 1;
};

// Releases a COM interface at the end of a scope.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
    void** out() { return reinterpret_cast<void**>(&p); }
};

}  // namespace

void initialize() {
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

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

std::optional<std::string> findResource(std::string_view name) {
    const HRSRC found = ::FindResourceW(nullptr, widen(std::string(name)).c_str(), RT_RCDATA);
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr) return std::nullopt;
    return std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, found));
}

WindowId createWindow(const WindowLayout& layout, WindowEvents& events) {
    auto window = std::make_unique<NativeWindow>();
    window->events = &events;
    const SIZE designFrame =
        frameSize(layout.clientWidth, layout.clientHeight, USER_DEFAULT_SCREEN_DPI);
    window->hwnd = ::CreateWindowExW(0, kWindowClass, widen(layout.caption).c_str(), kWindowStyle,
                                     CW_USEDEFAULT, CW_USEDEFAULT, designFrame.cx, designFrame.cy,
                                     nullptr, nullptr, instance(), window.get());
    if (window->hwnd == nullptr) throw std::runtime_error("The window cannot be created");

    // Scaled to the DPI of the monitor it is created on; the forms centre it by that size.
    window->dpi = windowDpi(window->hwnd);
    if (window->dpi != USER_DEFAULT_SCREEN_DPI) {
        const SIZE frame = frameSize(scaled(layout.clientWidth, window->dpi),
                                     scaled(layout.clientHeight, window->dpi), window->dpi);
        ::SetWindowPos(window->hwnd, nullptr, 0, 0, frame.cx, frame.cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Created in tab order: the order of creation is the order of the Tab key.
    std::vector<ButtonLayout> buttons = layout.buttons;
    std::stable_sort(
        buttons.begin(), buttons.end(),
        [](const ButtonLayout& a, const ButtonLayout& b) { return a.tabOrder < b.tabOrder; });
    for (const ButtonLayout& b : buttons) {
        const HWND button = ::CreateWindowExW(
            0, L"BUTTON", widen(b.caption).c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window->hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + b.id)), instance(),
            nullptr);
        window->buttons.push_back({button, b});
    }
    layOutButtons(*window);
    const auto id = reinterpret_cast<WindowId>(window->hwnd);
    windows()[id] = std::move(window);
    return id;
}

void destroyWindow(WindowId window) {
    const auto it = windows().find(window);
    if (it == windows().end()) return;
    ::DestroyWindow(it->second->hwnd);
    if (it->second->font != nullptr) ::DeleteObject(it->second->font);
    windows().erase(it);
}

Size clientSize(WindowId window) {
    const auto it = windows().find(window);
    RECT client{};
    if (it != windows().end()) ::GetClientRect(it->second->hwnd, &client);
    return {client.right - client.left, client.bottom - client.top};
}

Rect virtualDesktop() {
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void showWindow(WindowId window, int left, int top) {
    const auto it = windows().find(window);
    if (it == windows().end()) return;
    const HWND hwnd = it->second->hwnd;
    ::SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::SetForegroundWindow(hwnd);
    restoreFocus(*it->second);
}

void processMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Tab and Space on the buttons, as in a dialog.
        const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && windows().count(reinterpret_cast<WindowId>(root)) &&
            ::IsDialogMessageW(root, &message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void waitMessage() { ::WaitMessage(); }

std::optional<std::string> showOpenDialog(const OpenDialogRequest& request) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileOpenDialog, dialog.out()))) {
        throw std::runtime_error("The file dialog cannot be shown");
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // A typed name of a file that does not exist, also in a folder that does not exist, is
    // accepted without a question; one file only; shortcuts stand for their targets.
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST |
                                                   FOS_CREATEPROMPT | FOS_ALLOWMULTISELECT |
                                                   FOS_NODEREFERENCELINKS);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    dialog->SetOptions(options);
    dialog->SetTitle(widen(request.title).c_str());

    std::vector<std::wstring> texts;
    for (const FileType& type : request.fileTypes) {
        texts.push_back(widen(type.label));
        texts.push_back(widen(type.pattern));
    }
    std::vector<COMDLG_FILTERSPEC> filters;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        filters.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (!filters.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
        dialog->SetFileTypeIndex(1);
    }
    // The default extension is applied to the accepted name by the dialog component, the
    // same way on every platform, so the dialog itself is given none.
    if (!request.fileName.empty()) dialog->SetFileName(widen(request.fileName).c_str());

    // SetFolder, not SetDefaultFolder: the folder holds on every showing, whatever was used
    // last. A folder that cannot be resolved leaves the dialog where it opens by default.
    if (!request.initialDir.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(::SHCreateItemFromParsingName(widen(request.initialDir).c_str(), nullptr,
                                                    IID_IShellItem, folder.out()))) {
            dialog->SetFolder(folder.p);
        }
    }

    DWORD cookie = 0;
    bool advised = false;
    if (request.detailView) {
        auto* events = new DetailViewEvents;
        advised = SUCCEEDED(dialog->Advise(events, &cookie));
        events->Release();
    }
    HWND owner = nullptr;
    if (request.owner) owner = reinterpret_cast<HWND>(*request.owner);
    const HRESULT shown = dialog->Show(owner);
    if (advised) dialog->Unadvise(cookie);

    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    if (FAILED(shown)) throw std::runtime_error("The file dialog cannot be shown");
    // An accepted name that yields no path is a failure, never a cancel: a cancel would
    // write the blank transfer file over the user's choice.
    ComPtr<IShellItem> result;
    PWSTR path = nullptr;
    if (FAILED(dialog->GetResult(&result.p)) ||
        FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        throw std::runtime_error("The file chosen in the dialog has no path");
    }
    std::string chosen = narrow(path);
    ::CoTaskMemFree(path);
    return chosen;
}

bool showErrorBox(const std::string& caption, const std::string& text,
                  std::optional<WindowId> owner) {
    // Owned by the window on screen: application-modal, brought forward when the disabled
    // window is clicked, one taskbar entry. With no window on screen (the automatic run), no
    // owner: task-modal, every window of the thread takes no input.
    HWND ownerWindow = nullptr;
    if (owner && windows().count(*owner)) ownerWindow = reinterpret_cast<HWND>(*owner);
    const UINT modality = ownerWindow != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    return ::MessageBoxW(ownerWindow, widen(text).c_str(), widen(caption).c_str(),
                         MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | modality) == IDOK;
}

void sleep(unsigned milliseconds) { ::Sleep(milliseconds); }

void endProcess(int exitCode) {
    ::OleUninitialize();
    ::ExitProcess(static_cast<UINT>(exitCode));
}

std::string executableName() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring name(path, length);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const auto dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return narrow(name.c_str());
}

}  // namespace platform
