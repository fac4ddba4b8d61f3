// File seam on Linux and other POSIX systems: open/read/write/close, with the Windows
// sharing terms emulated by open-file-description locks; the transfer file replaced in one
// step, by a rename of a file of ours beside it, or written where it lies where that would lose
// something; and each name on C: found as Wine finds it for Windows programs (paths::foundPath).
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "file_seam.h"
#include "native_path.h"
#include "ours.h"
#include "run_error.h"

namespace conversion::seam {
namespace {

// Sharing is emulated with one lock byte far beyond any real file size: a reader (who
// denies writers) holds it shared, a writer (who denies writers too) holds it exclusive.
// So readers go together, and a writer excludes everyone who takes the lock. The kernel
// has no mandatory locks: a program that takes no such lock is not stopped. A run's own file
// beside the transfer file carries the same lock as the mark that the run is alive (ours.h).
constexpr off_t kLockByte = static_cast<off_t>(ours::kLiveByte);

bool lockByte(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockByte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool heldByAnother(int error) { return error == EAGAIN || error == EACCES; }

// On a file system without such locks (ENOLCK: NFS without its lock service, say) the file is
// opened without the emulation: the transfer file picked as the record is still refused by
// what it is, and two runs there at once each put a whole file in place.
int takeShareLock(int fd, short type) {
    if (lockByte(fd, type)) return 0;
    return heldByAnother(errno) ? kAccessDenied : 0;
}

// A descriptor closed as it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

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

// How long the kernel lets a program that holds a lease on a file (Samba takes them as the
// oplocks of its Windows clients) keep an opener waiting once it has asked it to let go.
std::chrono::milliseconds leaseBreakTime() {
    int seconds = 45;  // the kernel's default
    std::ifstream("/proc/sys/fs/lease-break-time") >> seconds;
    return std::chrono::seconds(seconds < 0 ? 0 : seconds) + std::chrono::seconds(1);
}

// Opens as openat does. A file someone holds a lease on is not opened at once: the open asks the
// holder to let go (SIGIO) and, being made without waiting (O_NONBLOCK, against a pipe), fails
// with EWOULDBLOCK; it is tried again until the holder lets go or the kernel takes the lease
// away, as Windows waits for a program that holds an opportunistic lock. A holder that is
// still there then makes it EACCES: someone holds the file.
int openWhenLetGo(int folder, const char* path, int flags, mode_t mode = 0) {
    int fd = ::openat(folder, path, flags, mode);
    if (fd >= 0 || errno != EWOULDBLOCK) return fd;
    const auto until = std::chrono::steady_clock::now() + leaseBreakTime();
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fd = ::openat(folder, path, flags, mode);
        if (fd >= 0 || errno != EWOULDBLOCK) return fd;
    }
    errno = EACCES;
    return -1;
}

// Linux follows at most 40 links in one lookup: a longer chain is not what an open follows.
constexpr int kMaxLinks = 40;

// Whether `uid` is this user or the superuser, whose files and links a run may trust.
bool selfOrSuperuser(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// Whether others than this user and the superuser may add entries to the folder `st` is of:
// one of another user's, or one its group or everyone may write into (an access list that
// lets anyone else write shows in the group's bits).
bool othersMayAdd(const struct stat& st) {
    return !selfOrSuperuser(st.st_uid) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether the link `name` in `folder` may be followed: in a folder others may add entries to,
// only a link of this user's or the superuser's. Another user's link there would have the
// transfer file's content replace a file of this user's anywhere. The kernel's
// fs.protected_symlinks (Debian's default) guards folders all may write into with the sticky
// bit alone, and only where it is on; a folder of another user's, or one a group shares without
// that bit, is guarded here as the Windows build guards it (it follows no link in a folder
// others may add files to).
bool mayFollow(int folder, const char* name) {
    struct stat link {};
    struct stat parent {};
    if (::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(folder, &parent) != 0) {
        return false;
    }
    return selfOrSuperuser(link.st_uid) || !othersMayAdd(parent);
}

// A handle (O_PATH, only to look names up by) on the folder that holds the entry `path`
// reaches, with the entry's name there. A final symbolic link is followed as an open follows
// it, through a chain of them: a relative target is taken from the link's own folder, and a link
// the kernel would not follow is refused (EACCES). -1, with errno set, when that cannot be
// found.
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
        if (!mayFollow(folder, name.c_str())) {
            errno = EACCES;
            break;
        }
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

bool tooManyFiles(int error) { return error == EMFILE || error == ENFILE; }

// What the path leads to is there and is not a regular file: a folder, as Windows refuses it,
// or a pipe, a socket or a device, which an open could wait on for good, or read without end.
bool leadsToOtherThanAFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

using ours::Found;

int fdOf(Handle handle) { return static_cast<int>(handle); }

// Makes what was written to the file reach the storage device.
int flushFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return runErrorFromErrno(errno, true);
    }
    return 0;
}

// Writes all of `size` bytes: kDiskFull when the file takes fewer.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            return kDiskFull;
        }
    }
    return 0;
}

// Whether the file carries an access list or other extended attributes, which a new file would
// not have; the SELinux label that every file gets from the system's policy aside.
bool hasOwnAttributes(int fd) {
    std::string names(4096, '\0');
    const ssize_t size = ::flistxattr(fd, names.data(), names.size());
    if (size < 0) return errno == ERANGE;  // more than fit here
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        if (std::strcmp(name, "security.selinux") != 0) return true;
        at += std::strlen(name) + 1;
    }
    return false;
}

// Empties a file, where it can: what follows a failure reports that failure already.
void cut(int fd) {
    if (fd < 0) return;
    [[maybe_unused]] const int ignored = ::ftruncate(fd, 0);
}

// The transfer file being replaced. The new content goes to `file`, ours, a new file beside the
// transfer file in the same folder, until it is put in the transfer file's place; or, where
// the transfer file must be written where it lies, to `pending`, and into the file only at the
// commit, once the record has been read to its end: whatever path reached the record, the
// transfer file by another mount or another name of it among them, it is read whole before the
// transfer file loses a byte.
struct Replacement {
    int target = -1;        // the transfer file as it was, open for writing; -1: not there yet
    struct stat before {};  // its status then
    int folder = -1;        // the folder that holds its entry, links followed (O_PATH)
    int listing = -1;       // the same folder open for reading; -1 where it may not be read
    std::string name;       // its name there
    int file = -1;          // ours, where the new content goes
    std::string ours;       // our file's name in the folder until it is put in place
    bool inPlace = false;   // the new content is written where the transfer file lies
    std::string pending;    // the new content, also while it goes to ours: see write()
    bool placed = false;    // the new content stands in the transfer file's place now
    bool keeps = false;     // the folder keeps the files of ours it takes: none is made there
    bool refused = false;   // putting it in place was refused: the transfer file keeps its content

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() {
        removeOurs();
        for (const int fd : {file, target, listing, folder}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Removes our file, where it still has its name. Where the folder will not let it go, it is
    // emptied at least: no copy of the record stays behind.
    void removeOurs() {
        if (ours.empty()) return;
        if (::unlinkat(folder, ours.c_str(), 0) != 0) cut(file);
        ours.clear();
    }
};

Replacement& replacementOf(Handle handle) { return *reinterpret_cast<Replacement*>(handle); }

// Whether the folder keeps what is made in it: one that is append-only (chattr +a) takes new
// entries but lets none be removed or renamed, so that each file of ours would stay there for
// good. Checked where the folder may be read; a file system without such flags has none.
bool appendOnly(const Replacement& r) {
    int flags = 0;
    return r.listing >= 0 && ::ioctl(r.listing, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & FS_APPEND_FL) != 0;
}

// One file of ours that a run cut short may have left: removed when it is one (a regular file
// of one name, not reached through a link, whose mark no live run holds, of either build),
// else left as it is. The name is opened without following a link, and the file removed only
// while its name still leads to the very file that was looked at.
Found lookAtOne(const Replacement& r, const char* name) {
    struct stat st {};
    if (::fstatat(r.folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return Found::left;
    }
    // A reader's lock tells a live run's file as well as a writer's, and needs no right to
    // write a file another user's run left.
    short type = F_RDLCK;
    Fd fd(::openat(r.folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 && errno == EACCES) {
        type = F_WRLCK;
        fd.reset(
            ::openat(r.folder, name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    }
    if (fd.get() < 0) return tooManyFiles(errno) ? Found::tooManyFiles : Found::left;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !sameFile(opened, st) || !S_ISREG(opened.st_mode) ||
        opened.st_nlink != 1) {
        return Found::left;
    }
    if (!lockByte(fd.get(), type)) return heldByAnother(errno) ? Found::live : Found::left;
    struct stat now {};
    if (::fstatat(r.folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, opened)) {
        return Found::left;
    }
    if (::unlinkat(r.folder, name, 0) == 0) return Found::removed;
    // A file of this user's that the folder will not let go: so it would keep ours too.
    return (errno == EPERM || errno == EACCES) && opened.st_uid == ::geteuid() ? Found::kept
                                                                               : Found::left;
}

// Looks at our files beside the transfer file before a run makes its own: one that a live run
// holds means that run is writing the transfer file, and this one is refused (Access denied), as
// it is where that run holds the transfer file itself; one that no run holds was left by a run
// cut short, and is removed. On a file system without locks the two cannot be told apart: they
// are left, hidden, never taken for the transfer file.
int lookAtOurs(Replacement& r) {
    if (r.listing < 0) return 0;  // a folder that may be written into but not listed
    const int listing = ::dup(r.listing);
    if (listing < 0) return tooManyFiles(errno) ? kTooManyOpenFiles : 0;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return 0;
    }
    ours::Looks looks;
    while (const dirent* entry = ::readdir(entries)) {
        if (ours::isOurs(entry->d_name, r.name) && !looks.add(lookAtOne(r, entry->d_name))) break;
    }
    ::closedir(entries);
    r.keeps = looks.keeps;
    return looks.code;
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

// Names the unnamed file `fd` (O_TMPFILE) `name` in the folder: -1, errno set, when it cannot.
int nameIt(const Replacement& r, int fd, const std::string& name) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, r.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc, by the descriptor itself, which Linux allows the superuser, and since 6.10
    // anyone for a file made unnamed.
    if (errno != ENOENT) return -1;
    return ::linkat(fd, "", r.folder, name.c_str(), AT_EMPTY_PATH);
}

// Our file, made beside the transfer file with its mode, owner and mark (also in r.file).
struct Made {
    int fd = -1;    // -1: none made, see error
    int error = 0;  // why none was made: errno; 0: it could not take the owner
};

// Makes our file beside the transfer file, marked (its lock) before any other run can see it:
// made unnamed (O_TMPFILE), given the transfer file's mode and owner and the mark, then named.
// Where the file system makes no unnamed file, it is made with its name and marked at once, and
// kept only if its name still leads to it then: another run's look in that instant may have
// taken it for one left behind and removed it.
Made makeOurs(Replacement& r, mode_t mode) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = ours::newName(r.name, random());
        Fd fd(::openat(r.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        const bool unnamed = fd.get() >= 0;
        if (!unnamed) {
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {-1, errno};
            fd.reset(::openat(r.folder, name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (fd.get() < 0 && errno == EEXIST) continue;
            if (fd.get() < 0) return {-1, errno};
        }
        lockByte(fd.get(), F_WRLCK);  // ours, as long as this run lives
        // Unnamed, it takes the transfer file's mode and owner before a name shows it.
        const bool owned = r.target < 0 || takeModeAndOwner(fd.get(), r.before);
        if (unnamed) {
            if (!owned) return {-1, 0};
            if (nameIt(r, fd.get(), name) != 0) {
                if (errno == EEXIST) continue;
                return {-1, errno};
            }
        } else {
            struct stat st {};
            struct stat opened {};
            if (::fstat(fd.get(), &opened) != 0 ||
                ::fstatat(r.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(st, opened)) {
                continue;  // taken meanwhile: it is gone, or another's now
            }
        }
        r.ours = name;
        r.file = fd.release();
        if (!owned) {
            r.removeOurs();
            ::close(std::exchange(r.file, -1));
            return {-1, 0};
        }
        return {r.file, 0};
    }
    return {-1, EEXIST};
}

// Makes the folder's new entry reach the storage device, so that the file is found there after
// a power cut.
int flushFolder(const Replacement& r, int fileFlushed) {
    if (r.listing < 0) {
        // A folder the user may write into but not list (mode 0333) cannot be opened for
        // reading, and Linux flushes nothing through a handle that only looks names up. The
        // file is written and flushed already: flush the whole file system it lies on, which
        // takes its folder's new entry with it, rather than call the file lost.
        if (::syncfs(fileFlushed) == 0) return 0;
        // Since Linux 5.8 syncfs also reports a write-back error of any other file on that
        // file system since ours was opened, which would call our file lost though it is not.
        // A file system that failed to keep what it was given refuses every flush after it
        // (ext4 once its journal aborted, XFS once shut down): our own file's flush again
        // tells whether the failure is ours.
        return flushFile(fileFlushed);
    }
    while (::fsync(r.listing) != 0) {
        // A file system that keeps no folder to flush says EINVAL.
        if (errno == EINVAL) return 0;
        if (errno != EINTR) return runErrorFromErrno(errno, true);
    }
    return 0;
}

// The refusals of the rename that writing in place serves: the transfer file is a mount point
// (EBUSY), or on another file system than its folder's entry (EXDEV); the folder lets new
// files in but none be renamed or removed, or the system refuses it (EPERM, EACCES); our file
// was taken away (ENOENT: on a file system without locks, a look that could not tell it from
// one left behind), whose content is still ours to write.
bool writeInPlaceInstead(int error) {
    return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES || error == ENOENT;
}

// Whether the transfer file's name in its folder still leads to the file held, not through a
// link.
bool stillNamed(const Replacement& r) {
    struct stat held {};
    struct stat named {};
    return ::fstat(r.target, &held) == 0 &&
           ::fstatat(r.folder, r.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(held, named);
}

// Writes the new content where the transfer file lies, flushed to the storage device; where
// there was none, it is made now, and must be new: one made meanwhile by another is not ours to
// write. A file that no longer stands at the transfer file's name once written (taken away and
// replaced meanwhile) was not the transfer file: someone holds that one.
int writeInPlace(Replacement& r) {
    const bool made = r.target < 0;
    if (made) {
        r.target =
            ::openat(r.folder, r.name.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (r.target < 0) return errno == EEXIST ? kAccessDenied : runErrorFromErrno(errno, true);
        if (const int code = takeShareLock(r.target, F_WRLCK)) return code;
    }
    // A file no longer at the name (taken away and another put there) is not written into.
    if (!made && !stillNamed(r)) return kAccessDenied;
    if (::ftruncate(r.target, 0) != 0) return runErrorFromErrno(errno, true);
    if (writeAll(r.target, r.pending.data(), r.pending.size()) != 0) return kDiskFull;
    if (flushFile(r.target) != 0) return kDiskFull;
    if (made && flushFolder(r, r.target) != 0) return kDiskFull;
    if (!stillNamed(r)) return kAccessDenied;
    return 0;
}

// Leaves the transfer file empty: where the new content already stands in its place, that;
// else the earlier file, where it lies; else, where there was none, an empty one put in its
// place.
void empty(Replacement& r) {
    if (r.placed) {
        Fd reopened;
        int fd = r.file;
        if (fd < 0) {
            reopened.reset(
                ::openat(r.folder, r.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
            fd = reopened.get();
        }
        cut(fd);
        return;
    }
    if (r.target >= 0) {
        cut(r.target);
        return;
    }
    if (r.file >= 0 && ::ftruncate(r.file, 0) == 0 &&
        ::renameat(r.folder, r.ours.c_str(), r.folder, r.name.c_str()) == 0) {
        r.ours.clear();
        return;
    }
    Fd made(::openat(r.folder, r.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC,
                     0666));
}

}  // namespace

int openForReading(const std::string& asGiven, Handle& handle) {
    handle = kNoHandle;
    const std::string path = paths::foundPath(asGiven);
    if (leadsToOtherThanAFile(path)) return kAccessDenied;
    // Without waiting, should it have become a pipe meanwhile.
    const int fd = openWhenLetGo(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    // A file that may grow no further (RLIMIT_FSIZE) fails the write with EFBIG, which is Disk
    // Full, instead of ending the program with SIGXFSZ halfway through.
    std::signal(SIGXFSZ, SIG_IGN);
    auto r = std::make_unique<Replacement>();
    // Where the path leads, links followed once as an open follows them: the file checked, held
    // and replaced is the one found there, opened without following a link again, so that a link
    // put in its place meanwhile leads nowhere it was not checked.
    r->folder = openEntryFolder(path, r->name);
    if (r->folder < 0) return openFailure(errno, path);
    // The checks of an open for writing, on the file as it is: it is not emptied here.
    r->target =
        openWhenLetGo(r->folder, r->name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (r->target < 0 && errno == ELOOP) return kAccessDenied;
    if (r->target < 0 && errno != ENOENT) return openFailure(errno, path);
    if (r->target >= 0) {
        if (::fstat(r->target, &r->before) != 0) return runErrorFromErrno(errno, true);
        if (!S_ISREG(r->before.st_mode)) return kAccessDenied;
        // A file of another user's at the transfer file's name, in a folder everyone may add
        // files to, may have been put there for this run to write the record into, for that user
        // to read: refused, as the kernel's fs.protected_regular refuses creating over a file
        // that is neither the opener's nor the folder owner's in a sticky folder all may write
        // into; here with or without the sticky bit, and whether the setting is on or not. A
        // folder that a group shares is left to its members: one of them made the file there.
        struct stat folder {};
        if (::fstat(r->folder, &folder) == 0 && (folder.st_mode & S_IWOTH) != 0 &&
            !selfOrSuperuser(r->before.st_uid) && r->before.st_uid != folder.st_uid) {
            return kAccessDenied;
        }
        // The record itself, by whatever path it was picked: what it holds must not be lost.
        struct stat record {};
        if (source != kNoHandle && ::fstat(fdOf(source), &record) == 0 &&
            sameFile(record, r->before)) {
            return kAccessDenied;
        }
        if (const int code = takeShareLock(r->target, F_WRLCK)) return code;
    }
    r->listing = ::openat(r->folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (r->listing < 0 && tooManyFiles(errno)) return kTooManyOpenFiles;
    if (const int code = lookAtOurs(*r)) return code;

    // A file with other names (hard links) keeps them only if written where it lies, as GLib's
    // g_file_replace writes it; so does one with an access list or attributes of its own, one
    // whose owner ours cannot take, and one in a folder that takes no new file, or keeps every
    // one it takes.
    r->inPlace = (r->target >= 0 && (r->before.st_nlink > 1 || hasOwnAttributes(r->target))) ||
                 r->keeps || appendOnly(*r);
    if (!r->inPlace) {
        const Made made = makeOurs(*r, r->target >= 0 ? 0600 : 0666);
        if (made.fd < 0 && tooManyFiles(made.error)) return kTooManyOpenFiles;
        if (made.fd < 0 && made.error != 0 && r->target < 0) return openFailure(made.error, path);
        r->inPlace = made.fd < 0;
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
    Replacement& r = replacementOf(handle);
    written = 0;
    if (r.inPlace) {
        r.pending.append(data, size);
        written = size;
        return 0;
    }
    while (written < size) {
        const ssize_t n = ::write(r.file, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return kDiskFull;
        } else if (errno != EINTR) {
            return runErrorFromErrno(errno, true);
        }
    }
    // Kept in memory too: where the rename is refused at the commit, this is what is written
    // in place. Read back from our file it could be lost: a FUSE file system that opens every
    // file it makes for writing alone, whatever was asked, refuses the read (EBADF), and the
    // transfer file lost its earlier content for nothing.
    r.pending.append(data, size);
    return 0;
}

namespace {

int commitSteps(Replacement& r) {
    if (!r.inPlace) {
        // Done means on the disk: a power cut after the program has ended must not leave the
        // earlier file in place of the new one, nor the new one in part.
        if (flushFile(r.file) != 0) return kDiskFull;
        if (::renameat(r.folder, r.ours.c_str(), r.folder, r.name.c_str()) == 0) {
            r.ours.clear();
            r.placed = true;
            if (flushFolder(r, r.file) != 0) return kDiskFull;
        } else {
            const int error = errno;
            if (!writeInPlaceInstead(error)) return runErrorFromErrno(error, true);
            r.inPlace = true;
        }
    }
    if (r.inPlace) {
        if (const int code = writeInPlace(r)) return code;
        r.placed = true;
        r.removeOurs();
    }
    const int file = std::exchange(r.file, -1);
    if (file >= 0 && ::close(file) != 0 && errno != EINTR) return runErrorFromErrno(errno, true);
    return 0;
}

}  // namespace

int commitReplacement(Handle handle) {
    Replacement& r = replacementOf(handle);
    const int code = commitSteps(r);
    // Refused (something not a file put at the name, the name taken by another file meanwhile):
    // as every "Access denied", the transfer file keeps what it held, where it is now.
    if (code == kAccessDenied && !r.placed) r.refused = true;
    if (code == 0) delete &r;
    return code;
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
