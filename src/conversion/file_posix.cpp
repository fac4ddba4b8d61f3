// File seam on Linux and other POSIX systems: open/read/write/close, with the Windows
// sharing terms emulated by open-file-description locks, and each name on C: found as Wine
// finds it for Windows programs (paths::foundPath).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <limits>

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

int takeShareLock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareLockByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EAGAIN || errno == EACCES) return kAccessDenied;
    return 0;  // a file system without such locks: open it without the emulation
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

// Linux follows at most 40 links in one lookup: a longer chain is not what the open followed.
constexpr int kMaxLinks = 40;

// A handle (O_PATH, only to look names up by) on the folder that holds the entry `path`
// reached when it was opened, with the entry's name there. A final symbolic link is followed
// as the open followed it, through a chain of them: a relative target is taken from the
// link's own folder. -1 when that cannot be found.
int openEntryFolder(const std::string& path, std::string& name) {
    int folder = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    name = nameOf(path);
    for (int links = 0; folder >= 0 && links <= kMaxLinks; ++links) {
        std::string target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (size < 0 && errno == EINVAL) return folder;  // not a link: the entry itself
        if (size < 0 || static_cast<std::size_t>(size) == target.size()) break;
        target.resize(static_cast<std::size_t>(size));
        // An absolute target ignores the folder handle.
        const int next =
            ::openat(folder, folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        name = nameOf(target);
    }
    if (folder >= 0) ::close(folder);
    return -1;
}

// Opens for flushing the folder that holds the very file `fd` is open on, as the entry that
// `path` reached: -1 when it is not found there or cannot be opened.
int openFolderOfEntry(int fd, const std::string& path) {
    std::string name;
    const int lookup = openEntryFolder(path, name);
    if (lookup < 0) return -1;
    struct stat entry {};
    struct stat file {};
    int folder = -1;
    if (::fstatat(lookup, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(fd, &file) == 0 && entry.st_dev == file.st_dev && entry.st_ino == file.st_ino) {
        folder = ::openat(lookup, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ::close(lookup);
    return folder;
}

bool folderExists(const std::string& path) {
    if (path.find('/') == std::string::npos) return true;  // the current folder
    return isDirectory(folderOf(path));
}

int openFailure(int error, const std::string& path) {
    return runErrorFromErrno(error, error != ENOENT || folderExists(path));
}

int closeWith(int fd, int code) {
    ::close(fd);
    return code;
}

int fdOf(Handle handle) { return static_cast<int>(handle); }

}  // namespace

int openForReading(const std::string& asGiven, Handle& handle) {
    handle = kNoHandle;
    const std::string path = paths::foundPath(asGiven);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return openFailure(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return closeWith(fd, openFailure(errno, path));
    if (S_ISDIR(st.st_mode)) return closeWith(fd, kAccessDenied);  // as Windows refuses it
    if (const int code = takeShareLock(fd, F_RDLCK)) return closeWith(fd, code);
    handle = fd;
    return 0;
}

int openForWriting(const std::string& asGiven, Handle& handle, bool& created) {
    handle = kNoHandle;
    const std::string path = paths::foundPath(asGiven);
    // Not O_TRUNC: the file is emptied only once the sharing terms allow this open. A file
    // that is not there is created apart, to know that its folder has a new entry.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = true;
        // Made by someone else meanwhile, or a link to a file that is not there yet.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0) return openFailure(errno, path);
    if (const int code = takeShareLock(fd, F_WRLCK)) return closeWith(fd, code);
    if (const int code = truncate(fd)) return closeWith(fd, code);
    handle = fd;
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
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fdOf(handle), data + written, size - written);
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

int sync(Handle handle) {
    struct stat st {};
    if (::fstat(fdOf(handle), &st) != 0) return runErrorFromErrno(errno, true);
    if (!S_ISREG(st.st_mode)) return 0;  // a device or a pipe keeps nothing to flush
    while (::fsync(fdOf(handle)) != 0) {
        if (errno != EINTR) return runErrorFromErrno(errno, true);
    }
    return 0;
}

int syncFolder(Handle handle, const std::string& path) {
    const int folder = openFolderOfEntry(fdOf(handle), paths::foundPath(path));
    if (folder < 0) {
        // A folder the user may write into but not list (mode 0333) cannot be opened for
        // reading, and Linux flushes nothing through a handle that only looks names up. The
        // file is written and flushed already: flush the whole file system it lies on, which
        // takes its folder's new entry with it, rather than call the file lost.
        if (::syncfs(fdOf(handle)) == 0) return 0;
        // Since Linux 5.8 syncfs also reports a write-back error of any other file on that
        // file system since ours was opened, which would call our file lost though it is not.
        // A file system that failed to keep what it was given refuses every flush after it
        // (ext4 once its journal aborted, XFS once shut down): our own file's flush again
        // tells whether the failure is ours.
        return sync(handle);
    }
    while (::fsync(folder) != 0) {
        // A file system that keeps no folder to flush says EINVAL.
        if (errno == EINVAL) break;
        if (errno != EINTR) return closeWith(folder, runErrorFromErrno(errno, true));
    }
    ::close(folder);
    return 0;
}

int truncate(Handle handle) {
    struct stat st {};
    if (::fstat(fdOf(handle), &st) != 0) return runErrorFromErrno(errno, true);
    if (!S_ISREG(st.st_mode)) return 0;  // a device has no length to cut
    if (::ftruncate(fdOf(handle), 0) != 0) return runErrorFromErrno(errno, true);
    return 0;
}

int close(Handle handle) {
    if (::close(fdOf(handle)) != 0 && errno != EINTR) return runErrorFromErrno(errno, true);
    return 0;
}

}  // namespace conversion::seam
