// The Win32 backend's start and end, the program file's resources, the message loop, the error
// box, and the pause.
#include <windows.h>
// After windows.h, which they rely on.
#include <commctrl.h>
#include <ole2.h>

#include <iterator>
#include <string>

#include "platform.h"
#include "utf16.h"
#include "window.h"

namespace platform {

using encoding::narrow;
using encoding::widen;

void initialize(std::string_view /*iconPng: the program file's icon group serves*/) {
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    win32::registerWindowClass();
}

std::optional<std::string> findResource(std::string_view name) {
    const HRSRC found = ::FindResourceW(nullptr, widen(std::string(name)).c_str(), RT_RCDATA);
    if (found == nullptr) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr) return std::nullopt;
    return std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, found));
}

void processMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Tab and Space on the buttons, as in a dialog.
        const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && win32::nativeWindow(reinterpret_cast<WindowId>(root)) != nullptr &&
            ::IsDialogMessageW(root, &message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void waitMessage() { ::WaitMessage(); }

bool showErrorBox(const std::string& caption, const std::string& text,
                  std::optional<WindowId> owner) {
    // Owned by the window on screen: application-modal, brought forward when the disabled
    // window is clicked, one taskbar entry. With no window on screen (the automatic run), no
    // owner: task-modal, every window of the thread takes no input.
    const HWND ownerWindow = owner ? win32::nativeWindow(*owner) : nullptr;
    const UINT modality = ownerWindow != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
    return ::MessageBoxW(ownerWindow, widen(text).c_str(), widen(caption).c_str(),
                         MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | modality) == IDOK;
}

void showNotice(const std::string& caption, const std::string& text) {
    ::MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(),
                  MB_OK | MB_ICONERROR | MB_TASKMODAL);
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
