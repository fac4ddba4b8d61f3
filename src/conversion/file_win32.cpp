// File seam on Windows: CreateFileW/ReadFile/WriteFile/CloseHandle with share modes; the
// transfer file replaced in one step, by MoveFileExW of a file of ours beside it.
#include <windows.h>

#include <memory>
#include <random>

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

int lastError() { return runErrorFromWindows(::GetLastError()); }

// A file on a disk, not a device or a pipe, which a read could wait on for good.
bool onDisk(HANDLE h) { return ::GetFileType(h) == FILE_TYPE_DISK; }

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

// The path of the file a handle is open on, links followed: a link keeps pointing where it
// did, and the file it leads to is the one replaced. Under Wine a Linux symbolic link is no
// more than the file it leads to (measured with Wine 8.0: not a reparse point, and
// GetFinalPathNameByHandleW names its target); `path` where that cannot be told.
std::wstring finalPath(HANDLE h, const std::wstring& path) {
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (size == 0) return path;
        if (size < final.size()) {
            final.resize(size);
            return final;
        }
        final.resize(size + 1);
    }
}

bool truncated(HANDLE h) {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
}

// The transfer file being replaced. What is written goes to `file`: ours, a new file beside
// the transfer file, until it is put in the transfer file's place; or the transfer file
// itself, in a folder that takes no new file.
struct Replacement {
    HANDLE target = INVALID_HANDLE_VALUE;  // the transfer file as it was; none: not there yet
    HANDLE file = INVALID_HANDLE_VALUE;    // where the new content goes
    std::wstring path;                     // the transfer file
    std::wstring ours;                     // our file, until it is put in place
    bool inPlace = false;
    bool placed = false;   // ours is in the transfer file's place now
    bool refused = false;  // the step that puts it in place was refused

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() {
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
        if (target != INVALID_HANDLE_VALUE && target != file) ::CloseHandle(target);
        if (!ours.empty()) ::DeleteFileW(ours.c_str());
    }
};

Replacement& replacementOf(Handle handle) { return *reinterpret_cast<Replacement*>(handle); }

// The folder part of a path, with its separator, and the name after it.
std::wstring folderOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
std::wstring nameOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The names of our files beside the transfer file: a dot, its name, ".project1-" and six
// random letters or digits; never the transfer file's own name, so that no program takes one
// for it.
std::wstring oursPrefix(const std::wstring& path) {
    return folderOf(path) + L"." + nameOf(path) + L".project1-";
}

// Creates our file beside the transfer file. Others may read it, and rename it as we do, but
// while it is open no one may open it to delete it: a left one of an earlier run can be told
// from a live one by that.
HANDLE makeOurs(Replacement& r) {
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = oursPrefix(r.path);
        for (unsigned bits = random(), i = 0; i < 6; ++i, bits /= 36) name += digits[bits % 36];
        const HANDLE h =
            ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            r.ours = name;
            return h;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

// Looks at our files beside the transfer file before a run makes its own: one that a live run
// holds open means that run is writing the transfer file, and this one is refused (Access
// denied), as it is where that run holds the transfer file itself; one that can be opened
// alone was left by a run cut short, and is deleted as that handle closes.
int lookAtOurs(const Replacement& r) {
    const std::wstring prefix = oursPrefix(r.path);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int code = 0;
    do {
        const std::wstring name = folderOf(r.path) + found.cFileName;
        const HANDLE h = ::CreateFileW(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
        } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
            code = kAccessDenied;
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return code;
}

// Leaves the transfer file empty: where the new content already stands in its place, that;
// else the earlier file, where it lies; else, where there was none, an empty one of ours put
// in its place.
void empty(Replacement& r) {
    HANDLE h = INVALID_HANDLE_VALUE;
    if (r.placed || r.inPlace) {
        h = r.file;
    } else if (r.target != INVALID_HANDLE_VALUE) {
        h = r.target;
    } else if (::GetFileAttributesW(r.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (r.file != INVALID_HANDLE_VALUE && truncated(r.file) &&
            ::MoveFileExW(r.ours.c_str(), r.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            r.ours.clear();
        }
        return;
    }
    if (h != INVALID_HANDLE_VALUE) {
        truncated(h);
        return;
    }
    // The file is there, but no handle of ours is on it any longer.
    h = ::CreateFileW(r.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    truncated(h);
    ::CloseHandle(h);
}

}  // namespace

int openForReading(const std::string& path, Handle& handle) {
    handle = kNoHandle;
    const HANDLE h = ::CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    if (!onDisk(h)) {
        ::CloseHandle(h);
        return kAccessDenied;
    }
    handle = reinterpret_cast<Handle>(h);
    return 0;
}

int openReplacement(const std::string& utf8, Handle source, Handle& handle) {
    handle = kNoHandle;
    auto r = std::make_unique<Replacement>();
    r->path = widePath(utf8);
    // The checks of an open for writing, on the file as it is: it is not emptied here.
    r->target = ::CreateFileW(r->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r->target == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        return lastError();
    }
    if (r->target == INVALID_HANDLE_VALUE) {
        // Not there yet. Where it will be, through a link that leads nowhere yet, is found by
        // making it and letting it go at once: nothing stays should the run be cut short. A
        // missing folder, or one that takes no new file, fails here, as the open of a new file
        // always did.
        const auto probe = [&](DWORD disposition) {
            return ::CreateFileW(r->path.c_str(), GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        };
        HANDLE made = probe(CREATE_NEW);
        // Wine shows a Linux link that leads nowhere as no file at all, yet refuses to make a
        // new file in its place, as Linux does (measured with Wine 8.0: ERROR_FILE_EXISTS);
        // made through the link, the file it leads to is the one deleted as it is let go.
        if (made == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) {
            made = probe(OPEN_ALWAYS);
        }
        if (made == INVALID_HANDLE_VALUE) return lastError();
        r->path = finalPath(made, r->path);
        ::CloseHandle(made);
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!onDisk(r->target)) return kAccessDenied;
        if (!::GetFileInformationByHandle(r->target, &info)) return lastError();
        // CREATE_ALWAYS refuses to replace a hidden or system file by one of plain attributes
        // (ERROR_ACCESS_DENIED), and this replaces it so: it is refused as it always was.
        if (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
            return kAccessDenied;
        }
        // The record itself, by whatever path it was picked: what it holds must not be lost.
        if (source != kNoHandle && sameFile(native(source), r->target)) return kAccessDenied;
        r->path = finalPath(r->target, r->path);
    }
    if (const int code = lookAtOurs(*r)) return code;
    r->file = makeOurs(*r);
    if (r->file == INVALID_HANDLE_VALUE) {
        if (r->target == INVALID_HANDLE_VALUE) return lastError();
        // A folder that takes no new file: the file is written where it lies.
        r->inPlace = true;
        r->file = r->target;
        if (!truncated(r->file)) return lastError();
    }
    handle = reinterpret_cast<Handle>(r.release());
    return 0;
}

int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got) {
    DWORD n = 0;
    got = 0;
    if (!::ReadFile(native(handle), buffer, static_cast<DWORD>(capacity), &n, nullptr)) {
        return lastError();
    }
    got = n;
    return 0;
}

int write(Handle handle, const char* data, std::size_t size, std::size_t& written) {
    DWORD n = 0;
    written = 0;
    if (!::WriteFile(replacementOf(handle).file, data, static_cast<DWORD>(size), &n, nullptr)) {
        return lastError();
    }
    written = n;
    return 0;
}

int commitReplacement(Handle handle) {
    Replacement& r = replacementOf(handle);
    if (!::FlushFileBuffers(r.file)) return kDiskFull;
    if (!r.inPlace) {
        // The earlier file is let go first: no file can be replaced while a handle is open on
        // it, our own too (measured under Wine 8.0 with every share mode). From here on the
        // paid edition may open it again, and then the replacement is refused (Access denied).
        if (r.target != INVALID_HANDLE_VALUE) ::CloseHandle(r.target);
        r.target = INVALID_HANDLE_VALUE;
        // NTFS records the rename in its journal; write-through waits for it.
        if (!::MoveFileExW(r.ours.c_str(), r.path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const int code = lastError();
            r.refused = code == kAccessDenied;
            return code;
        }
        r.ours.clear();
        r.placed = true;
        if (!::FlushFileBuffers(r.file)) return kDiskFull;
    }
    const HANDLE file = r.file;
    r.file = INVALID_HANDLE_VALUE;
    if (r.inPlace) r.target = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(file)) return lastError();
    delete &r;
    return 0;
}

void abandonReplacement(Handle handle) noexcept {
    if (handle == kNoHandle) return;
    const std::unique_ptr<Replacement> r(&replacementOf(handle));
    if (!r->refused) empty(*r);
}

int close(Handle handle) {
    if (!::CloseHandle(native(handle))) return lastError();
    return 0;
}

}  // namespace conversion::seam
