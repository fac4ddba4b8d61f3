// File seam on Linux and other POSIX systems: open/read/write/close, with the Windows
// sharing terms emulated by open-file-description locks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "file_seam.h"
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

int openForReading(const std::string& path, Handle& handle) {
    handle = kNoHandle;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return openFailure(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return closeWith(fd, openFailure(errno, path));
    if (S_ISDIR(st.st_mode)) return closeWith(fd, kAccessDenied);  // as Windows refuses it
    if (const int code = takeShareLock(fd, F_RDLCK)) return closeWith(fd, code);
    handle = fd;
    return 0;
}

int openForWriting(const std::string& path, Handle& handle, bool& created) {
    handle = kNoHandle;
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

int syncFolder(const std::string& path) {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return runErrorFromErrno(errno, true);
    while (::fsync(fd) != 0) {
        // A file system that keeps no folder to flush says EINVAL.
        if (errno == EINVAL) break;
        if (errno != EINTR) return closeWith(fd, runErrorFromErrno(errno, true));
    }
    ::close(fd);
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
