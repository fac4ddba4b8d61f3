// File seam on Linux and other POSIX systems: open/read/write/close, with the Windows
// sharing terms emulated by open-file-description locks; the transfer file replaced in one
// step, by a rename of a file of ours beside it; and each name on C: found as Wine finds it
// for Windows programs (paths::foundPath).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>
#include <memory>
#include <random>

#include "file_seam.h"
#include "native_path.h"
#include "run_error.h"

namespace conversion::seam {
namespace {

// Sharing is emulated with one lock byte far beyond any real file size: a reader (who
// denies writers) holds it shared, a writer (who denies writers too) holds it exclusive.
// So readers go together, and a writer excludes everyone who takes the lock. The kernel
// has no mandatory locks: a program that takes no such lock is not stopped.
constexpr off_t kShareLockByte = std::numeric_limits<off_t>::max() - 1;

bool lockByte(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareLockByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// On a file system without such locks (ENOLCK: NFS without its lock service, say) the file is
// opened without the emulation: the transfer file picked as the record is still refused by
// what it is, and two runs there at once each put a whole file in place.
int takeShareLock(int fd, short type) {
    if (lockByte(fd, type)) return 0;
    if (errno == EAGAIN || errno == EACCES) return kAccessDenied;
    return 0;
}

// The folder a path names its file in: "." for a bare name.
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a path gives its entry within its folder.
std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Linux follows at most 40 links in one lookup: a longer chain is not what an open follows.
constexpr int kMaxLinks = 40;

// A handle (O_PATH, only to look names up by) on the folder that holds the entry `path`
// reaches, with the entry's name there. A final symbolic link is followed as an open follows
// it, through a chain of them: a relative target is taken from the link's own folder. -1, with
// errno set, when that cannot be found.
int openEntryFolder(const std::string& path, std::string& name) {
    int folder = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    name = nameOf(path);
    for (int links = 0; folder >= 0 && links <= kMaxLinks; ++links) {
        std::string target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (size < 0 && (errno == EINVAL || errno == ENOENT)) return folder;  // not a link
        if (size < 0) break;
        if (static_cast<std::size_t>(size) == target.size()) {
            errno = ENAMETOOLONG;
            break;
        }
        target.resize(static_cast<std::size_t>(size));
        // An absolute target ignores the folder handle.
        const int next =
            ::openat(folder, folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = next;
        name = nameOf(target);
        if (folder >= 0 && links == kMaxLinks) errno = ELOOP;
    }
    if (folder >= 0) {
        const int error = errno;
        ::close(folder);
        errno = error;
    }
    return -1;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool folderExists(const std::string& path) {
    if (path.find('/') == std::string::npos) return true;  // the current folder
    return isDirectory(folderOf(path));
}

int openFailure(int error, const std::string& path) {
    return runErrorFromErrno(error, error != ENOENT || folderExists(path));
}

// What the path leads to is there and is not a regular file: a folder, as Windows refuses it,
// or a pipe, a socket or a device, which an open could wait on for good, or read without end.
bool leadsToOtherThanAFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

int fdOf(Handle handle) { return static_cast<int>(handle); }

// Makes what was written to the file reach the storage device.
int flushFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return runErrorFromErrno(errno, true);
    }
    return 0;
}

// The transfer file being replaced. What is written goes to `file`: ours, a new file beside
// the transfer file in the same folder, until it is put in the transfer file's place; or the
// transfer file itself, where it must be written in place.
struct Replacement {
    int target = -1;        // the transfer file as it was, open for writing; -1: not there yet
    struct stat before {};  // its status then
    int folder = -1;        // the folder that holds its entry, links followed (O_PATH)
    std::string name;       // its name there
    int file = -1;          // where the new content goes
    std::string ours;       // our file's name in the folder until it is put in place
    bool inPlace = false;   // `file` is the transfer file itself
    bool placed = false;    // ours is in the transfer file's place now
    bool refused = false;   // the step that puts it in place was refused

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() {
        if (!ours.empty()) ::unlinkat(folder, ours.c_str(), 0);
        if (file >= 0) ::close(file);
        if (target >= 0 && target != file) ::close(target);
        if (folder >= 0) ::close(folder);
    }
};

Replacement& replacementOf(Handle handle) { return *reinterpret_cast<Replacement*>(handle); }

// The names of our files beside the transfer file: a dot, its name, ".project1-" and six
// random letters or digits. Hidden in a listing, and never the transfer file's own name in any
// case, so that no program takes one for the transfer file.
std::string oursPrefix(const std::string& name) { return "." + name + ".project1-"; }

// Creates our file beside the transfer file: -1, with errno set, when the folder takes none.
int makeOurs(Replacement& r, mode_t mode) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = oursPrefix(r.name);
        for (unsigned bits = random(), i = 0; i < 6; ++i, bits /= 36) name += digits[bits % 36];
        const int fd = ::openat(r.folder, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            r.ours = name;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives our file the transfer file's mode and owner; false when its owner cannot be given to
// it (the transfer file is another user's, which we may write into but not replace as theirs).
bool takeModeAndOwner(int fd, const struct stat& before) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if ((st.st_uid != before.st_uid || st.st_gid != before.st_gid) &&
        ::fchown(fd, before.st_uid, before.st_gid) != 0) {
        return false;
    }
    return ::fchmod(fd, before.st_mode & 07777) == 0;
}

// Looks at our files beside the transfer file before a run makes its own: one that a live run
// holds (each holds its own file's lock) means that run is writing the transfer file, and
// this one is refused (Access denied), as it is where that run holds the transfer file itself;
// one that no run holds was left by a run cut short, and is removed. On a file system without
// locks the two cannot be told apart: they are left, hidden, never taken for the transfer file.
int lookAtOurs(const Replacement& r) {
    const int listing = ::openat(r.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return 0;  // a folder that may be written into but not listed
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return 0;
    }
    const std::string prefix = oursPrefix(r.name);
    int code = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const int fd =
            ::openat(r.folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (lockByte(fd, F_WRLCK)) {
            ::unlinkat(r.folder, name.c_str(), 0);
        } else if (errno == EAGAIN || errno == EACCES) {
            code = kAccessDenied;
        }
        ::close(fd);
    }
    ::closedir(entries);
    return code;
}

// Makes the folder's new entry reach the storage device, so that the file is found there after
// a power cut.
int flushFolder(const Replacement& r) {
    const int folder = ::openat(r.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        // A folder the user may write into but not list (mode 0333) cannot be opened for
        // reading, and Linux flushes nothing through a handle that only looks names up. The
        // file is written and flushed already: flush the whole file system it lies on, which
        // takes its folder's new entry with it, rather than call the file lost.
        if (::syncfs(r.file) == 0) return 0;
        // Since Linux 5.8 syncfs also reports a write-back error of any other file on that
        // file system since ours was opened, which would call our file lost though it is not.
        // A file system that failed to keep what it was given refuses every flush after it
        // (ext4 once its journal aborted, XFS once shut down): our own file's flush again
        // tells whether the failure is ours.
        return flushFile(r.file);
    }
    int code = 0;
    while (::fsync(folder) != 0) {
        // A file system that keeps no folder to flush says EINVAL.
        if (errno == EINVAL) break;
        if (errno != EINTR) {
            code = runErrorFromErrno(errno, true);
            break;
        }
    }
    ::close(folder);
    return code;
}

// Leaves the transfer file empty: where the new content already stands in its place, that;
// else the earlier file, where it lies; else, where there was none, an empty one of ours put
// in its place.
void empty(Replacement& r) {
    if (r.placed || r.inPlace) {
        int fd = r.file;
        if (fd < 0) fd = ::openat(r.folder, r.name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && ::ftruncate(fd, 0) == 0 && fd != r.file) ::close(fd);
        return;
    }
    if (r.target >= 0) {
        // Nothing more is done when this fails: the run's own failure is reported already.
        [[maybe_unused]] const int cut = ::ftruncate(r.target, 0);
        return;
    }
    if (r.file >= 0 && ::ftruncate(r.file, 0) == 0 &&
        ::renameat(r.folder, r.ours.c_str(), r.folder, r.name.c_str()) == 0) {
        r.ours.clear();
    }
}

}  // namespace

int openForReading(const std::string& asGiven, Handle& handle) {
    handle = kNoHandle;
    const std::string path = paths::foundPath(asGiven);
    if (leadsToOtherThanAFile(path)) return kAccessDenied;
    // Without waiting, should it have become a pipe meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return openFailure(errno, path);
    struct stat st {};
    int code = 0;
    if (::fstat(fd, &st) != 0) {
        code = openFailure(errno, path);
    } else if (!S_ISREG(st.st_mode)) {
        code = kAccessDenied;
    } else {
        code = takeShareLock(fd, F_RDLCK);
    }
    if (code != 0) {
        ::close(fd);
        return code;
    }
    handle = fd;
    return 0;
}

int openReplacement(const std::string& asGiven, Handle source, Handle& handle) {
    handle = kNoHandle;
    const std::string path = paths::foundPath(asGiven);
    if (leadsToOtherThanAFile(path)) return kAccessDenied;
    auto r = std::make_unique<Replacement>();
    // The checks of an open for writing, on the file as it is: it is not emptied here.
    r->target = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (r->target < 0 && (errno != ENOENT || !folderExists(path))) {
        return openFailure(errno, path);
    }
    if (r->target >= 0) {
        if (::fstat(r->target, &r->before) != 0) return runErrorFromErrno(errno, true);
        if (!S_ISREG(r->before.st_mode)) return kAccessDenied;
        // The record itself, by whatever path it was picked: what it holds must not be lost.
        struct stat record {};
        if (source != kNoHandle && ::fstat(fdOf(source), &record) == 0 &&
            record.st_dev == r->before.st_dev && record.st_ino == r->before.st_ino) {
            return kAccessDenied;
        }
        if (const int code = takeShareLock(r->target, F_WRLCK)) return code;
    }
    r->folder = openEntryFolder(path, r->name);
    if (r->folder < 0) return openFailure(errno, path);
    if (const int code = lookAtOurs(*r)) return code;

    // A file with other names (hard links) keeps them only if written where it lies, as GLib's
    // g_file_replace writes it; so does one whose owner ours cannot take, and one in a folder
    // that takes no new file.
    r->inPlace = r->target >= 0 && r->before.st_nlink > 1;
    if (!r->inPlace) {
        r->file = makeOurs(*r, r->target >= 0 ? 0600 : 0666);
        if (r->file < 0 && r->target < 0) return openFailure(errno, path);
        if (r->file < 0 || (r->target >= 0 && !takeModeAndOwner(r->file, r->before))) {
            if (r->file >= 0) {
                ::unlinkat(r->folder, r->ours.c_str(), 0);
                ::close(r->file);
            }
            r->ours.clear();
            r->inPlace = true;
        } else {
            lockByte(r->file, F_WRLCK);  // ours, as long as this run lives
        }
    }
    if (r->inPlace) {
        r->file = r->target;
        if (::ftruncate(r->file, 0) != 0) return runErrorFromErrno(errno, true);
    }
    handle = reinterpret_cast<Handle>(r.release());
    return 0;
}

int read(Handle handle, char* buffer, std::size_t capacity, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t n = ::read(fdOf(handle), buffer, capacity);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return runErrorFromErrno(errno, true);
    }
}

int write(Handle handle, const char* data, std::size_t size, std::size_t& written) {
    const int fd = replacementOf(handle).file;
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return kDiskFull;
        } else if (errno != EINTR) {
            return runErrorFromErrno(errno, true);
        }
    }
    return 0;
}

int commitReplacement(Handle handle) {
    Replacement& r = replacementOf(handle);
    // Done means on the disk: a power cut after the program has ended must not leave the
    // earlier file in place of the new one, nor the new one in part.
    if (flushFile(r.file) != 0) return kDiskFull;
    if (!r.inPlace) {
        if (::renameat(r.folder, r.ours.c_str(), r.folder, r.name.c_str()) != 0) {
            const int code = runErrorFromErrno(errno, true);
            r.refused = code == kAccessDenied;
            return code;
        }
        r.ours.clear();
        r.placed = true;
        if (flushFolder(r) != 0) return kDiskFull;
    }
    if (r.target >= 0 && r.target != r.file) ::close(r.target);
    r.target = -1;
    const int file = r.file;
    r.file = -1;
    if (::close(file) != 0 && errno != EINTR) return runErrorFromErrno(errno, true);
    delete &r;
    return 0;
}

void abandonReplacement(Handle handle) noexcept {
    if (handle == kNoHandle) return;
    const std::unique_ptr<Replacement> r(&replacementOf(handle));
    if (!r->refused) empty(*r);
}

int close(Handle handle) {
    if (::close(fdOf(handle)) != 0 && errno != EINTR) return runErrorFromErrno(errno, true);
    return 0;
}

}  // namespace conversion::seam
