// Prints a top-level window of another program as Windows sees it, for the end-to-end tests
// under Wine, where child windows have no X window of their own to read:
//   wintree.exe <title>
//   window <left> <top> <width> <height>                  the whole window, screen coordinates
//   client <left> <top> <width> <height>                  its client area, screen coordinates
//   child <class> <left> <top> <width> <height> <text>    each control, client coordinates
//   focus <class> <text>                                  the control with the keyboard focus
// With --dpi-changed <dpi> <left> <top> <width> <height> it first sends the window what
// Windows sends when the window moves to a monitor of that DPI: WM_DPICHANGED with that
// suggested rectangle (Wine has one DPI for all monitors and never sends it).
// Exit code 1 when there is no such window, 3 when the message cannot be sent.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

HWND top = nullptr;

void printControl(const char* what, HWND control) {
    wchar_t className[64] = L"";
    wchar_t text[256] = L"";
    ::GetClassNameW(control, className, 64);
    ::GetWindowTextW(control, text, 256);
    std::printf("%s %ls", what, className);
    if (what[0] == 'c') {
        RECT r;
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        std::printf(" %ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    std::printf(" %ls\n", text);
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    if (::GetParent(child) == top) printControl("child", child);
    return TRUE;
}

// WM_DPICHANGED carries a pointer to the rectangle, which no process but the window's own can
// read: the rectangle is written into that process.
bool sendDpiChanged(UINT dpi, const RECT& suggested) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(top, &processId);
    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) return false;
    void* remote = ::VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE,
                                    PAGE_READWRITE);
    bool sent = remote != nullptr &&
                ::WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr);
    DWORD_PTR result = 0;
    sent = sent && ::SendMessageTimeoutW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                         reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                                         &result) != 0;
    if (remote != nullptr) ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return sent;
}

// Physical pixels, whatever the program's DPI awareness: the thread is made per-monitor aware
// (version 2). The call is Windows 10's, looked up at run time as the program looks up its own.
void readPhysicalPixels() {
    using SetContext = void*(WINAPI*)(void*);
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    void* const perMonitorAwareV2 = reinterpret_cast<void*>(static_cast<INT_PTR>(-4));
    if (set != nullptr) set(perMonitorAwareV2);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && !(argc == 8 && std::wcscmp(argv[2], L"--dpi-changed") == 0)) return 2;
    readPhysicalPixels();
    top = ::FindWindowW(nullptr, argv[1]);
    if (top == nullptr) return 1;
    if (argc == 8) {
        const int left = _wtoi(argv[4]), topEdge = _wtoi(argv[5]);
        const RECT suggested{left, topEdge, left + _wtoi(argv[6]), topEdge + _wtoi(argv[7])};
        if (!sendDpiChanged(static_cast<UINT>(_wtoi(argv[3])), suggested)) return 3;
    }
    RECT r;
    ::GetWindowRect(top, &r);
    std::printf("window %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    RECT client;
    ::GetClientRect(top, &client);
    POINT origin{0, 0};
    ::ClientToScreen(top, &origin);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    ::EnumChildWindows(top, printChild, 0);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (::GetGUIThreadInfo(::GetWindowThreadProcessId(top, nullptr), &thread) &&
        thread.hwndFocus != nullptr) {
        printControl("focus", thread.hwndFocus);
    }
    return 0;
}
