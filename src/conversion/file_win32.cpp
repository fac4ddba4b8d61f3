// File seam on Windows: CreateFileW/ReadFile/WriteFile/CloseHandle with share modes; the
// transfer file replaced in one step, by MoveFileExW of a file of ours beside it, or written
// where it lies where that would lose something.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <utility>

#include "file_seam.h"
#include "ours.h"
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

using ours::Found;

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

// Whether the file at `path` is the one `h` is open on.
bool leadsTo(const std::wstring& path, HANDLE h) {
    const HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const bool same = sameFile(named, h);
    ::CloseHandle(named);
    return same;
}

// The path of the file a handle is open on, links followed: a link keeps pointing where it
// did, and the file it leads to is the one replaced. Under Wine a Linux symbolic link is no
// more than the file it leads to (measured with Wine 8.0: not a reparse point, one name, and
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

// Marks a file open with DELETE access to be removed as its last handle closes. Under Wine the
// file is removed only while its name still leads to the file the handle is open on (measured
// with Wine 8.0: a name swapped for a link meanwhile keeps the link, and what it leads to).
bool removedAtClose(HANDLE h) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// Whether the file `h` is open on was made at `before` or later, and is empty: a file this run
// has just made. Wine says ERROR_ALREADY_EXISTS for a file made through a link that led nowhere,
// as for one that was there (measured with Wine 8.0), so the file's own birth time tells, which
// Wine takes from the Linux file's and no chmod or link changes. Linux stamps files with a
// clock that may lag the system time by a tick, and FAT keeps two seconds' steps: two seconds
// are allowed.
bool madeSince(HANDLE h, FILETIME before) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return false;
    const auto ticks = [](FILETIME t) {
        return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    constexpr std::uint64_t kAllowed = 2 * 10'000'000;  // in 100 ns steps
    return info.nFileSizeHigh == 0 && info.nFileSizeLow == 0 &&
           ticks(info.ftCreationTime) + kAllowed >= ticks(before);
}

// Locks the one byte that both builds lock (ours.h), for this handle alone or shared with
// other readers; false with the reason in GetLastError() when someone else holds it.
bool lockByte(HANDLE h, bool exclusive) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(ours::kLiveByte);
    at.OffsetHigh = static_cast<DWORD>(ours::kLiveByte >> 32);
    const DWORD how = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return ::LockFileEx(h, how, 0, 1, 0, &at);
}

// Takes the mark of a live run (ours.h) in a file open for reading or writing; false with the
// reason in GetLastError() when someone else holds it.
bool mark(HANDLE h) { return lockByte(h, true); }

// Wine shows a Windows program's share modes to Windows programs alone, and the Linux build
// stands for them with a lock on the same byte: shared on a record it reads, exclusive on a
// transfer file it holds. Taking that lock here too lets each build see the other's: a run of
// one build on a file the other is reading or writing is refused (Access denied), as a second
// run of the same build is by the share modes, where both would otherwise write a transfer
// file of two names in place and each say it had. A file system without such locks takes
// none, and the file is used as it always was.
int takeShareLock(HANDLE h, bool exclusive) {
    if (lockByte(h, exclusive)) return 0;
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? kAccessDenied : 0;
}

// Whether `sid` is one of the well-known ones `types` names.
bool isAny(PSID sid, std::initializer_list<WELL_KNOWN_SID_TYPE> types) {
    for (const WELL_KNOWN_SID_TYPE type : types) {
        if (::IsWellKnownSid(sid, type)) return true;
    }
    return false;
}

// A file's owner and access list as Windows keeps them; under Wine, drawn from the Linux owner
// and the mode's bits for the owner and for others (measured with Wine 8.0: 0600 lists the
// system and the owner, 0644 everyone as a reader too, and another user's file has the
// anonymous owner; the group's bits are not shown).
class Security {
  public:
    explicit Security(HANDLE h) {
        if (::GetSecurityInfo(h, SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_,
                              nullptr, &dacl_, nullptr, &descriptor_) != ERROR_SUCCESS) {
            descriptor_ = nullptr;
        }
    }
    Security(const Security&) = delete;
    Security& operator=(const Security&) = delete;
    ~Security() {
        if (descriptor_ != nullptr) ::LocalFree(descriptor_);
    }

    // The same owner and the same entries in the same order: a file given the other's place
    // lets in just those the other let in.
    bool operator==(const Security& other) const {
        if (descriptor_ == nullptr || other.descriptor_ == nullptr) return false;
        if (owner_ == nullptr || other.owner_ == nullptr || !::EqualSid(owner_, other.owner_)) {
            return false;
        }
        if (dacl_ == nullptr || other.dacl_ == nullptr) return dacl_ == other.dacl_;
        if (dacl_->AceCount != other.dacl_->AceCount) return false;
        for (WORD i = 0; i < dacl_->AceCount; ++i) {
            void* a = nullptr;
            void* b = nullptr;
            if (!::GetAce(dacl_, i, &a) || !::GetAce(other.dacl_, i, &b)) return false;
            const WORD size = static_cast<const ACE_HEADER*>(a)->AceSize;
            if (size != static_cast<const ACE_HEADER*>(b)->AceSize || std::memcmp(a, b, size)) {
                return false;
            }
        }
        return true;
    }

    bool ownedBy(PSID sid) const { return owner_ != nullptr && ::EqualSid(owner_, sid); }

    // Whether the owner is known to be another than this user, the system and the
    // administrators: another user (under Wine, any other user's file has the anonymous owner).
    bool ownedByAnotherUser(PSID self) const {
        if (owner_ == nullptr || (self != nullptr && ::EqualSid(owner_, self))) return false;
        return !isAny(owner_, {WinLocalSystemSid, WinBuiltinAdministratorsSid});
    }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    PSID owner_ = nullptr;
    PACL dacl_ = nullptr;
};

// Whether an entry of the access list of the folder `h` is open on lets in to add a file one
// whom `counts` is true of: `unknown` where the list cannot be read, true where there is none
// (no list lets everyone in).
template <typename Counts>
bool mayAddFiles(HANDLE h, bool unknown, Counts counts) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                          nullptr, &descriptor) != ERROR_SUCCESS) {
        return unknown;
    }
    bool found = dacl == nullptr;
    for (WORD i = 0; dacl != nullptr && i < dacl->AceCount && !found; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & (FILE_ADD_FILE | GENERIC_WRITE | GENERIC_ALL)) == 0) continue;
        found = counts(const_cast<DWORD*>(&allowed->SidStart));
    }
    ::LocalFree(descriptor);
    return found;
}

// Whether anyone but this user and the system may make files in the folder `h` is open on:
// an entry of its access list that lets another in to add a file. Under Wine the list is drawn
// from the mode: a folder of mode 1777, or 0777, lets everyone in (measured with Wine 8.0).
// Where the list cannot be read, as if they may.
bool othersMayAddFiles(HANDLE h, PSID self) {
    return mayAddFiles(h, true, [self](PSID sid) {
        const bool trusted =
            (self != nullptr && ::EqualSid(sid, self)) ||
            isAny(sid, {WinLocalSystemSid, WinBuiltinAdministratorsSid, WinCreatorOwnerSid});
        return !trusted;
    });
}

// Whether everyone may make files in the folder `h` is open on: an entry of its access list
// that lets everyone, every signed-in user or every user of the machine add a file. Under Wine
// the list is drawn from the mode, where everyone stands for the other users' bits (a folder of
// mode 0777 or 1777); the group's bits are not shown (measured with Wine 8.0). Where the list
// cannot be read, as before: not known to.
bool everyoneMayAddFiles(HANDLE h) {
    return mayAddFiles(h, false, [](PSID sid) {
        return isAny(sid, {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid});
    });
}

// The user this program runs as, for a file's owner to be compared with.
class ThisUser {
  public:
    ThisUser() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = sizeof buffer_;
        if (::GetTokenInformation(token, TokenUser, buffer_, size, &size)) {
            sid_ = reinterpret_cast<TOKEN_USER*>(buffer_)->User.Sid;
        }
        ::CloseHandle(token);
    }
    PSID sid() const { return sid_; }

  private:
    alignas(TOKEN_USER) unsigned char buffer_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE]{};
    PSID sid_ = nullptr;
};

// The attributes a file of ours takes as it is made; any other of the transfer file's would be
// lost by putting ours in its place.
constexpr DWORD kPlainAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

// The transfer file being replaced. The new content goes to `file`, ours, a new file beside the
// transfer file, until it is put in the transfer file's place; or, where the transfer file must
// be written where it lies, to `pending`, and into the file only at the commit, once the
// record has been read to its end: whatever path reached the record, the transfer file by
// another drive or another name of it among them, it is read whole before the transfer file
// loses a byte.
struct Replacement {
    HANDLE target = INVALID_HANDLE_VALUE;  // the transfer file as it was; none: not there yet
    HANDLE file = INVALID_HANDLE_VALUE;    // ours, where the new content goes
    std::wstring path;                     // the transfer file
    std::wstring ours;                     // our file, until it is put in place
    bool inPlace = false;                  // the new content is written where the file lies
    std::string pending;                   // the new content, also while it goes to ours
    bool placed = false;   // the new content stands in the transfer file's place now
    bool refused = false;  // the step that puts it in place was refused
    bool keeps = false;    // the folder keeps the files of ours it takes: none is made there
    HANDLE folder = INVALID_HANDLE_VALUE;  // the folder the transfer file was found in

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() {
        removeOurs();
        if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
        if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
    }

    // Removes our file, where it still has its name; emptied first, so that no copy of the
    // record stays behind where the folder will not let it go.
    void removeOurs();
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

std::wstring newOurs(const Replacement& r, std::random_device& random) {
    return folderOf(r.path) +
           encoding::widen(ours::newName(encoding::narrow(nameOf(r.path).c_str()), random()));
}

// Removes the file at `path`, a name in the folder of the file `h` is open on, as its last
// handle closes, where that name leads to that very file, not through a link. The name is
// opened anew: Wine removes a file by the name the handle was opened by, which a rename by that
// name leaves behind, and a handle whose file was renamed so says its volume is 0 (measured with
// Wine 8.0): so the file's index alone tells it, within the one folder.
void removeByName(const std::wstring& path, HANDLE h) {
    const HANDLE named =
        ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    if (::GetFileInformationByHandle(named, &x) && ::GetFileInformationByHandle(h, &y) &&
        x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow &&
        finalPath(named, L"") == path) {
        removedAtClose(named);
    }
    ::CloseHandle(named);
}

void Replacement::removeOurs() {
    if (file == INVALID_HANDLE_VALUE) return;
    if (!ours.empty()) {
        truncated(file);
        removeByName(ours, file);
        ours.clear();
    }
    ::CloseHandle(std::exchange(file, INVALID_HANDLE_VALUE));
}

// One file of ours that a run cut short may have left: removed when it is one (a file of one
// name, not reached through a link, that no live run holds, of either build), else left as it
// is. A live Windows run holds its file open, which no one may then open alone; a live run of
// the Linux build holds its mark, which Wine lets a Windows program see as a lock.
Found lookAtOne(const std::wstring& path, const ThisUser& user) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | DELETE | READ_CONTROL, 0, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return Found::live;
        return error == ERROR_TOO_MANY_OPEN_FILES ? Found::tooManyFiles : Found::left;
    }
    Found found = Found::left;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h, &info) && info.nNumberOfLinks == 1 &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        finalPath(h, L"") == path) {
        if (!mark(h)) {
            if (::GetLastError() == ERROR_LOCK_VIOLATION) found = Found::live;
        } else if (removedAtClose(h)) {
            found = Found::removed;
        }
    }
    const bool ownFile = found == Found::removed && Security(h).ownedBy(user.sid());
    ::CloseHandle(h);
    // Wine says that a file is removed where Linux then refuses it (measured with Wine 8.0, in
    // an append-only folder): it is still there.
    if (found == Found::removed && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        found = ownFile ? Found::kept : Found::left;
    }
    return found;
}

// Looks at our files beside the transfer file before a run makes its own: one that a live run
// holds means that run is writing the transfer file, and this one is refused (Access denied), as
// it is where that run holds the transfer file itself; one that no run holds was left by a run
// cut short, and is removed.
int lookAtOurs(Replacement& r) {
    const std::wstring folder = folderOf(r.path);
    const std::string transferName = encoding::narrow(nameOf(r.path).c_str());
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return 0;
    const ThisUser user;
    ours::Looks looks;
    do {
        if (ours::isOurs(encoding::narrow(entry.cFileName), transferName) &&
            !looks.add(lookAtOne(folder + entry.cFileName, user))) {
            break;
        }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    r.keeps = looks.keeps;
    return looks.code;
}

// Makes our file beside the transfer file and marks it. Others may read it, and rename it as we
// do, but while it is open no Windows program may open it alone; the Linux build sees the mark
// only once it is taken, so a look of its in that instant may have taken the file for one left
// behind: the file is then renamed once, which fails where that look removed it, and a new one
// is made. A folder that refuses that rename would keep every file of ours: none is kept there,
// and the transfer file is written in place. INVALID_HANDLE_VALUE, with the reason in
// GetLastError(), or ERROR_SUCCESS for the folder that refuses renames, when none is made.
HANDLE makeOurs(Replacement& r) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring made = newOurs(r, random);
        const HANDLE h = ::CreateFileW(made.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            return INVALID_HANDLE_VALUE;
        }
        // Taken by another's look in the instant before the mark: let go, to be removed by it.
        if (!mark(h) && ::GetLastError() == ERROR_LOCK_VIOLATION) {
            ::CloseHandle(h);
            continue;
        }
        const std::wstring renamed = newOurs(r, random);
        if (::MoveFileExW(made.c_str(), renamed.c_str(), 0)) {
            r.ours = renamed;
            return h;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            truncated(h);
            removedAtClose(h);
        }
        ::CloseHandle(h);
        // Removed meanwhile, or the new name taken: another one.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ALREADY_EXISTS) continue;
        ::SetLastError(ERROR_SUCCESS);
        return INVALID_HANDLE_VALUE;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Whether ours, in the transfer file's place, would keep all the transfer file is: its other
// names, its attributes, its owner and who may reach it. Where it would not, the transfer file
// is written where it lies.
bool keepsAll(const Replacement& r) {
    BY_HANDLE_FILE_INFORMATION was{};
    BY_HANDLE_FILE_INFORMATION now{};
    if (!::GetFileInformationByHandle(r.target, &was) ||
        !::GetFileInformationByHandle(r.file, &now)) {
        return false;
    }
    return was.nNumberOfLinks == 1 &&
           (was.dwFileAttributes & ~kPlainAttributes) ==
               (now.dwFileAttributes & ~kPlainAttributes) &&
           Security(r.target) == Security(r.file);
}

// The refusals of MoveFileExW that writing in place serves: under Wine a transfer file that is
// a mount point (Linux's EBUSY, which Wine 8.0 gives as ERROR_LOCK_VIOLATION), and one on
// another device than its folder's entry; and our file taken away (under Wine, on a file system
// without locks, by the Linux build's look that could not tell it from one left behind), whose
// content is still ours to write.
bool writeInPlaceInstead(DWORD error) {
    return error == ERROR_LOCK_VIOLATION || error == ERROR_NOT_SAME_DEVICE ||
           error == ERROR_FILE_NOT_FOUND;
}

// The folder at `path`, opened only to tell which it is; every other program may do anything
// with it meanwhile.
HANDLE openFolder(const std::wstring& path, DWORD access = FILE_READ_ATTRIBUTES) {
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether `final`, where the path `given` leads, is reached through a link of someone else's
// making: another folder (`reached`, open on the folder of `final`) or another name than
// `given` spells, in a folder others may add files to. Linux, under fs.protected_symlinks,
// follows no such link of another user's; a Windows program under Wine sees neither the link's
// owner nor the folder's sticky bit, so it follows none in such a folder, its user's own
// included. Followed, the new content would replace whatever file the link's maker chose.
bool throughOthersLink(const std::wstring& given, const std::wstring& final, HANDLE reached) {
    // Its access list is read through a handle that may read it (READ_CONTROL); where that is
    // not granted, the list is not known, and taken as letting others in.
    HANDLE folder = openFolder(folderOf(given), FILE_READ_ATTRIBUTES | READ_CONTROL);
    if (folder == INVALID_HANDLE_VALUE) folder = openFolder(folderOf(given));
    if (folder == INVALID_HANDLE_VALUE) return false;
    const bool sameFolder = reached != INVALID_HANDLE_VALUE && sameFile(folder, reached);
    const std::wstring a = nameOf(given);
    const std::wstring b = nameOf(final);
    const bool sameName = ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                 static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
    const bool others = !(sameFolder && sameName) && othersMayAddFiles(folder, ThisUser().sid());
    ::CloseHandle(folder);
    return others;
}

// Whether the transfer file's folder is still the one it was found in. A rename, a move or a
// copy by its path goes wherever the path leads now: where the folder was moved away and a
// link or another folder put in its place, that is not where the file was checked (measured
// with Wine 8.0: the new content went into the folder the link led to).
bool folderUnchanged(const Replacement& r) {
    if (r.folder == INVALID_HANDLE_VALUE) return true;
    const HANDLE now = openFolder(folderOf(r.path));
    if (now == INVALID_HANDLE_VALUE) return false;
    const bool same = sameFile(now, r.folder);
    ::CloseHandle(now);
    return same;
}

// Makes the folder's entry for the transfer file reach the disk, as a folder handle's flush does
// (under Wine an fsync of the Linux folder, measured with Wine 8.0). A file system that keeps no
// folder to flush, or a folder that may not be opened so, is left to the file's own flush and
// to the write-through of its rename.
int flushFolder(const Replacement& r) {
    const HANDLE folder = openFolder(folderOf(r.path), GENERIC_READ | GENERIC_WRITE);
    if (folder == INVALID_HANDLE_VALUE) return 0;
    const bool flushed = ::FlushFileBuffers(folder);
    const DWORD error = ::GetLastError();
    ::CloseHandle(folder);
    if (flushed || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_PARAMETER) {
        return 0;
    }
    return kDiskFull;
}

// Writes the new content where the transfer file lies, flushed to the disk; where there was
// none, it is made now, and where it was let go for the rename, it is opened again: a refusal
// then (Access denied) means someone holds it, and it keeps its content.
int writeInPlace(Replacement& r) {
    // The file held, no longer at the transfer file's name (moved away, and a link, a folder or
    // another file put there): someone is changing the transfer file, and what it held stays.
    if (r.target != INVALID_HANDLE_VALUE && !leadsTo(r.path, r.target)) {
        r.refused = true;
        return kAccessDenied;
    }
    if (r.target == INVALID_HANDLE_VALUE) {
        r.target = ::CreateFileW(r.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (r.target == INVALID_HANDLE_VALUE) {
            const int code = lastError();
            r.refused = code == kAccessDenied;
            return code;
        }
        if (const int code = takeShareLock(r.target, true)) {
            r.refused = true;
            return code;
        }
    }
    if (!truncated(r.target)) return lastError();
    for (std::size_t at = 0; at < r.pending.size();) {
        DWORD n = 0;
        const DWORD size =
            static_cast<DWORD>(std::min<std::size_t>(r.pending.size() - at, 1 << 20));
        if (!::WriteFile(r.target, r.pending.data() + at, size, &n, nullptr) || n == 0) {
            return kDiskFull;
        }
        at += n;
    }
    if (!::FlushFileBuffers(r.target)) return kDiskFull;
    // A file that no longer stands at the transfer file's name once written (taken away and
    // replaced meanwhile) was not the transfer file: someone holds that one.
    if (!leadsTo(r.path, r.target)) {
        r.refused = true;
        return kAccessDenied;
    }
    return 0;
}

// Leaves the transfer file empty: where the new content already stands in its place, that;
// else the earlier file, where it lies; else, where there was none, an empty one of ours put
// in its place.
void empty(Replacement& r) {
    HANDLE h = INVALID_HANDLE_VALUE;
    if (r.placed && !r.inPlace) {
        h = r.file;
    } else if (r.target != INVALID_HANDLE_VALUE) {
        h = r.target;
    } else if (::GetFileAttributesW(r.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (r.file != INVALID_HANDLE_VALUE && truncated(r.file) &&
            ::MoveFileExW(r.ours.c_str(), r.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            r.ours.clear();
            return;
        }
        // In place, none was made yet: an empty one now.
        const HANDLE made = ::CreateFileW(r.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made != INVALID_HANDLE_VALUE) ::CloseHandle(made);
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
    const int code = onDisk(h) ? takeShareLock(h, false) : kAccessDenied;
    if (code != 0) {
        ::CloseHandle(h);
        return code;
    }
    handle = reinterpret_cast<Handle>(h);
    return 0;
}

int openReplacement(const std::string& utf8, Handle source, Handle& handle) {
    handle = kNoHandle;
    auto r = std::make_unique<Replacement>();
    r->path = widePath(utf8);
    const std::wstring given = r->path;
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
        HANDLE made = ::CreateFileW(r->path.c_str(), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Wine shows a Linux link that leads nowhere as no file at all, yet refuses to make a
        // new file in its place, as Linux does (measured with Wine 8.0: ERROR_FILE_EXISTS):
        // made through the link, the file it leads to is the one removed as it is let go, but
        // only where it is made now. A link that leads to a file, put there since the file was
        // found missing, is not followed into it: someone is changing the transfer file.
        if (made == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) {
            FILETIME before{};
            ::GetSystemTimeAsFileTime(&before);
            made = ::CreateFileW(r->path.c_str(), GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made != INVALID_HANDLE_VALUE && !madeSince(made, before)) {
                ::CloseHandle(made);
                return kAccessDenied;
            }
            if (made != INVALID_HANDLE_VALUE) removedAtClose(made);
        }
        if (made == INVALID_HANDLE_VALUE) return lastError();
        r->path = finalPath(made, r->path);
        ::CloseHandle(made);
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!onDisk(r->target)) return kAccessDenied;
        if (!::GetFileInformationByHandle(r->target, &info)) return lastError();
        // CREATE_ALWAYS refuses to replace a hidden or system file by one of plain attributes
        // (ERROR_ACCESS_DENIED), and this replaces it so: it is refused as it always was. A
        // read-only file Windows opens for writing to no one, the administrator included; Wine
        // lets the superuser do so (measured with Wine 8.0, a file of mode 0444).
        if (info.dwFileAttributes &
            (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)) {
            return kAccessDenied;
        }
        // The record itself, by whatever path it was picked: what it holds must not be lost.
        if (source != kNoHandle && sameFile(native(source), r->target)) return kAccessDenied;
        r->path = finalPath(r->target, r->path);
        // Under Wine the final path is found anew from the Linux name: where a link was put in
        // the file's place since it was opened, it leads elsewhere, which is not the file that
        // was checked (measured with Wine 8.0).
        if (!leadsTo(r->path, r->target)) return kAccessDenied;
        if (const int code = takeShareLock(r->target, true)) return code;
    }
    // Its access list is read through the same handle where it may be (READ_CONTROL).
    r->folder = openFolder(folderOf(r->path), FILE_READ_ATTRIBUTES | READ_CONTROL);
    if (r->folder == INVALID_HANDLE_VALUE) r->folder = openFolder(folderOf(r->path));
    if (throughOthersLink(given, r->path, r->folder)) return kAccessDenied;
    // A file of another user's at the transfer file's name, in a folder everyone may add files
    // to, may have been put there for this run to write the record into, for that user to
    // read: refused, as the Linux build refuses it (after the kernel's fs.protected_regular).
    // Under Wine every other user, the superuser too, is the anonymous owner: the superuser's
    // file in such a folder is refused here where the Linux build takes it.
    if (r->target != INVALID_HANDLE_VALUE && r->folder != INVALID_HANDLE_VALUE &&
        everyoneMayAddFiles(r->folder) &&
        Security(r->target).ownedByAnotherUser(ThisUser().sid())) {
        return kAccessDenied;
    }
    if (const int code = lookAtOurs(*r)) return code;
    if (!r->keeps) {
        r->file = makeOurs(*r);
        const DWORD error = ::GetLastError();
        if (r->file == INVALID_HANDLE_VALUE && error == ERROR_TOO_MANY_OPEN_FILES) {
            return kTooManyOpenFiles;
        }
        // None there, and the folder takes no new file.
        if (r->file == INVALID_HANDLE_VALUE && error != ERROR_SUCCESS &&
            r->target == INVALID_HANDLE_VALUE) {
            return runErrorFromWindows(error);
        }
    }
    // A file with other names, attributes, an owner or an access list of its own that ours
    // would not have is written where it lies, as one in a folder that takes no file of ours.
    r->inPlace =
        r->file == INVALID_HANDLE_VALUE || (r->target != INVALID_HANDLE_VALUE && !keepsAll(*r));
    if (r->inPlace) r->removeOurs();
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
    Replacement& r = replacementOf(handle);
    written = 0;
    if (r.inPlace) {
        r.pending.append(data, size);
        written = size;
        return 0;
    }
    DWORD n = 0;
    if (!::WriteFile(r.file, data, static_cast<DWORD>(size), &n, nullptr)) return lastError();
    written = n;
    // Kept in memory too, for writing in place where the rename is refused (see the Linux
    // build's write: under Wine, a file system that lets our file be written but not read back
    // gave ERROR_INVALID_HANDLE there, and the transfer file was emptied).
    r.pending.append(data, n);
    return 0;
}

int commitReplacement(Handle handle) {
    Replacement& r = replacementOf(handle);
    // Someone moved the folder and put another in its place: nothing of this run belongs there,
    // and the transfer file, wherever it went, keeps what it held.
    if (!folderUnchanged(r)) {
        r.refused = true;
        return kAccessDenied;
    }
    if (!r.inPlace) {
        if (!::FlushFileBuffers(r.file)) return kDiskFull;
        // The earlier file is let go first: no file can be replaced while a handle is open on
        // it, our own too (measured under Wine 8.0 with every share mode). From here on the
        // paid edition may open it again, and then the replacement is refused (Access denied).
        if (r.target != INVALID_HANDLE_VALUE) ::CloseHandle(r.target);
        r.target = INVALID_HANDLE_VALUE;
        // NTFS records the rename in its journal; write-through waits for it.
        if (::MoveFileExW(r.ours.c_str(), r.path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            r.ours.clear();
            r.placed = true;
            if (!::FlushFileBuffers(r.file) || flushFolder(r) != 0) return kDiskFull;
        } else {
            const DWORD error = ::GetLastError();
            if (!writeInPlaceInstead(error)) {
                r.refused = runErrorFromWindows(error) == kAccessDenied;
                return runErrorFromWindows(error);
            }
            if (!folderUnchanged(r)) {
                r.refused = true;
                return kAccessDenied;
            }
            r.inPlace = true;
        }
    }
    if (r.inPlace) {
        if (const int code = writeInPlace(r)) return code;
        r.placed = true;
        r.removeOurs();
    }
    if (r.file != INVALID_HANDLE_VALUE &&
        !::CloseHandle(std::exchange(r.file, INVALID_HANDLE_VALUE))) {
        return lastError();
    }
    if (r.target != INVALID_HANDLE_VALUE &&
        !::CloseHandle(std::exchange(r.target, INVALID_HANDLE_VALUE))) {
        return lastError();
    }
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
