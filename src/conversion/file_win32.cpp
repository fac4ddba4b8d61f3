// File seam on Windows: CreateFileW/ReadFile/WriteFile/CloseHandle with share modes.
#include <windows.h>

#include "file_seam.h"
#include "run_error.h"
#include "utf16.h"

namespace conversion::seam {
namespace {

// The path as CreateFileW takes it. A full path of MAX_PATH characters or more reaches the
// file system only in its extended form, which takes backslashes alone.
std::wstring widePath(const std::string& utf8) {
    std::wstring path = encoding::widen(utf8);
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    if (path.size() > 2 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

int open(const std::string& path, DWORD access, DWORD disposition, Handle& handle) {
    handle = kNoHandle;
    const HANDLE h = ::CreateFileW(widePath(path).c_str(), access, FILE_SHARE_READ, nullptr,
                                   disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return runErrorFromWindows(::GetLastError());
    handle = reinterpret_cast<Handle>(h);
    return 0;
}

}  // namespace

int openForReading(const std::string& path, Handle& handle) {
    return open(path, GENERIC_READ, OPEN_EXISTING, handle);
}

int openForWriting(const std::string& path, Handle& handle, bool& created) {
    const int code = open(path, GENERIC_WRITE, CREATE_ALWAYS, handle);
    created = code == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS;
    return code;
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

int sync(Handle handle) {
    if (!::FlushFileBuffers(native(handle))) return runErrorFromWindows(::GetLastError());
    return 0;
}

// NTFS records a new entry of a folder in its journal itself: nothing is left to flush.
int syncFolder(Handle /*handle*/, const std::string& /*path*/) { return 0; }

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

}  // namespace conversion::seam
