// File seam on Windows: CreateFileW/ReadFile/WriteFile/CloseHandle with share modes.
#include <windows.h>

#include "file_seam.h"
#include "run_error.h"

namespace conversion::seam {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

int open(const std::string& path, DWORD access, DWORD disposition, Handle& handle) {
    handle = kNoHandle;
    const HANDLE h = ::CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ, nullptr,
                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return runErrorFromWindows(::GetLastError());
    handle = reinterpret_cast<Handle>(h);
    return 0;
}

}  // namespace

int openForReading(const std::string& path, Handle& handle) {
    return open(path, GENERIC_READ, OPEN_EXISTING, handle);
}

int openForWriting(const std::string& path, Handle& handle) {
    return open(path, GENERIC_WRITE, CREATE_ALWAYS, handle);
}

int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got) {
    DWORD n = 0;
    got = 0;
    if (!::ReadFile(native(handle), buffer, static_cast<DWORD>(capacity), &n, nullptr)) {
        return runErrorFromWindows(::GetLastError());
    }
    got = n;
    return 0;
}

int write(Handle handle, const char* data, std::size_t size, std::size_t& written) {
    DWORD n = 0;
    written = 0;
    if (!::WriteFile(native(handle), data, static_cast<DWORD>(size), &n, nullptr)) {
        return runErrorFromWindows(::GetLastError());
    }
    written = n;
    return 0;
}

int truncate(Handle handle) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(native(handle), start, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(native(handle))) {
        return runErrorFromWindows(::GetLastError());
    }
    return 0;
}

int close(Handle handle) {
    if (!::CloseHandle(native(handle))) return runErrorFromWindows(::GetLastError());
    return 0;
}

std::string nativePath(std::string_view windowsPath) { return std::string(windowsPath); }

}  // namespace conversion::seam
