// The transfer file's replacement where the system gives little, on the real file system: a
// second run's look for files left behind in the very instant this run makes its own, too few
// file descriptors, a lease on the transfer file held by a program of the test's own (as Samba
// takes them for the oplocks of its Windows clients), and a failure of the close after the new
// file is in place. The instants are widened by this program's own openat, fcntl, close and
// ftruncate, which pass each call on to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "record_conversion.h"
#include "run_error.h"
#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"

namespace {

// What the stand-ins below do, set by each test and cleared after it.
struct Stand {
    bool noUnnamedFiles = false;         // openat refuses O_TMPFILE, as a file system without it
    std::function<void(int)> atOurMark;  // called once, with the file, as the run marks its own
    ino_t failClose = 0;                 // a close of this file fails (EIO) once
    bool failTruncate = false;           // every ftruncate fails (EIO)
    // Called once as the run opens the transfer file to write it: before, or after, the open.
    std::function<void()> beforeTransferOpen;
    std::function<void()> afterTransferOpen;
    std::function<void()> beforeOurRename;  // called once as the run puts its file in place
    int renameError = 0;                    // the rename of our file fails so (errno)
    // Our file cannot be read back, as on a FUSE file system that opens every file it makes
    // for writing alone: its reads fail (EBADF).
    bool oursUnreadable = false;
    // Called once as the run, writing where the transfer file lies, looks at its name first.
    std::function<void()> beforeWriteInPlace;
};
Stand stand;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The open of an existing file, to write it, by the transfer file's name.
bool opensTheTransferFile(const char* path, int flags) {
    const std::string_view name(path);
    return (flags & O_ACCMODE) == O_WRONLY && (flags & O_CREAT) == 0 &&
           (name == "DatZData.txt" || name.ends_with("/DatZData.txt"));
}

int openStand(const std::function<int()>& open, const char* path, int flags) {
    const bool transfer = opensTheTransferFile(path, flags);
    if (transfer && stand.beforeTransferOpen) std::exchange(stand.beforeTransferOpen, nullptr)();
    const int fd = open();
    const int error = errno;
    if (transfer && stand.afterTransferOpen) std::exchange(stand.afterTransferOpen, nullptr)();
    errno = error;
    return fd;
}

int openatStand(const char* name, int folder, const char* path, int flags, mode_t mode) {
    if (stand.noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return openStand(
        [&] { return real<int (*)(int, const char*, int, ...)>(name)(folder, path, flags, mode); },
        path, flags);
}

// A file of the run's own beside the transfer file: one with no name yet (O_TMPFILE), or one
// of our names.
bool ours(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_nlink == 0) return true;
    char target[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(self.c_str(), target, sizeof target - 1);
    return size > 0 && std::string(target, static_cast<std::size_t>(size)).find(".project1-") !=
                           std::string::npos;
}

int fcntlStand(const char* name, int fd, int command, void* argument) {
    if (stand.atOurMark && command == F_OFD_SETLK &&
        static_cast<struct flock*>(argument)->l_type == F_WRLCK && ours(fd)) {
        const auto then = std::exchange(stand.atOurMark, nullptr);
        then(fd);
    }
    return real<int (*)(int, int, ...)>(name)(fd, command, argument);
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openatStand("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openatStand("openat64", folder, path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openStand(
        [&] { return real<int (*)(const char*, int, ...)>("open")(path, flags, mode); }, path,
        flags);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openStand(
        [&] { return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode); }, path,
        flags);
}

extern "C" int renameat(int from, const char* old, int to, const char* now) noexcept {
    const bool ourFile = std::string_view(old).find(".project1-") != std::string::npos;
    if (stand.beforeOurRename && ourFile) std::exchange(stand.beforeOurRename, nullptr)();
    if (stand.renameError != 0 && ourFile) {
        errno = stand.renameError;
        return -1;
    }
    return real<int (*)(int, const char*, int, const char*)>("renameat")(from, old, to, now);
}

namespace {

// A read of our file where it cannot be read back: refused, with errno set.
bool readRefused(int fd) {
    if (!stand.oursUnreadable || !ours(fd)) return false;
    errno = EBADF;
    return true;
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t at) {
    if (readRefused(fd)) return -1;
    return real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, size, at);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off64_t at) {
    if (readRefused(fd)) return -1;
    return real<ssize_t (*)(int, void*, size_t, off64_t)>("pread64")(fd, buffer, size, at);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    if (readRefused(fd)) return -1;
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size);
}

// A look at the transfer file's name that does not follow links, as the run makes before it
// writes where the file lies.
int fstatatStand(const char* name, int folder, const char* path, struct stat* st, int flags) {
    if (stand.beforeWriteInPlace && (flags & AT_SYMLINK_NOFOLLOW) != 0 &&
        std::string_view(path) == "DatZData.txt") {
        std::exchange(stand.beforeWriteInPlace, nullptr)();
    }
    return real<int (*)(int, const char*, struct stat*, int)>(name)(folder, path, st, flags);
}

extern "C" int fstatat(int folder, const char* path, struct stat* st, int flags) noexcept {
    return fstatatStand("fstatat", folder, path, st, flags);
}

extern "C" int fstatat64(int folder, const char* path, struct stat64* st, int flags) noexcept {
    if (stand.beforeWriteInPlace && (flags & AT_SYMLINK_NOFOLLOW) != 0 &&
        std::string_view(path) == "DatZData.txt") {
        std::exchange(stand.beforeWriteInPlace, nullptr)();
    }
    return real<int (*)(int, const char*, struct stat64*, int)>("fstatat64")(folder, path, st,
                                                                             flags);
}

extern "C" int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlStand("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlStand("fcntl64", fd, command, argument);
}

extern "C" int close(int fd) {
    struct stat st {};
    const bool fail = stand.failClose != 0 && ::fstat(fd, &st) == 0 && st.st_ino == stand.failClose;
    const int result = real<int (*)(int)>("close")(fd);
    if (!fail) return result;
    stand.failClose = 0;
    errno = EIO;
    return -1;
}

extern "C" int ftruncate(int fd, off_t length) {
    if (stand.failTruncate) {
        errno = EIO;
        return -1;
    }
    return real<int (*)(int, off_t)>("ftruncate")(fd, length);
}

extern "C" int ftruncate64(int fd, off_t length) {
    if (stand.failTruncate) {
        errno = EIO;
        return -1;
    }
    return real<int (*)(int, off_t)>("ftruncate64")(fd, length);
}

namespace conversion {
namespace {

namespace fs = std::filesystem;
using testsupport::ConversionTest;
using testsupport::readBytes;
using testsupport::utf8;
using testsupport::writeBytes;

const std::string kRecord = "Jan\nNov\xC3\xA1k\n";

class Edges : public ConversionTest {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        writeBytes(dir / "record.txt", kRecord);
    }
    void TearDown() override {
        stand = Stand{};
        ConversionTest::TearDown();
    }

    // What the run said: nothing, or the code and message of its error box.
    static std::string outcome(const std::function<void()>& run) {
        try {
            run();
        } catch (const RunError& error) {
            return std::to_string(error.code()) + " " + error.what();
        }
        return "";
    }

    // The names in the transfer folder but the transfer file's.
    std::vector<std::string> beside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(transfer.parent_path())) {
            if (entry.path() != transfer) names.push_back(entry.path().filename());
        }
        return names;
    }

    // The descriptors this process has open.
    static int openDescriptors() {
        return static_cast<int>(
            std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
    }
};

// A second run starts in the very instant a run marks the file it has just made, with no
// transfer file there yet, and looks for files left behind: it must not take the first one's
// for one of them. With unnamed files (O_TMPFILE) the first one's has no name yet; without,
// it has, and the first run, finding it gone, makes another.
TEST_F(Edges, ASecondRunInTheInstantARunMakesItsFile) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        fs::remove(transfer);
        stand.noUnnamedFiles = !unnamed;
        int second = -1;
        stand.atOurMark = [&](int) {
            const pid_t child = ::fork();
            if (child == 0) {
                stand = Stand{};
                try {
                    WriteBlankTransferFile();
                } catch (const RunError& error) {
                    ::_exit(error.code());
                }
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            second = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        EXPECT_EQ(outcome([&] { ConvertSourceFile(utf8(dir / "record.txt")); }), "");
        EXPECT_EQ(second, 0) << "the second run's exit code";
        EXPECT_EQ(readBytes(transfer).substr(0, 12), "Jan\r\nNovak\r\n");
        EXPECT_TRUE(beside().empty()) << beside().front();
    }
}

// With descriptors for only part of the replacement, a run says "Too many open files" and
// leaves the transfer file and what lies beside it as they were, or replaces it whole in one
// step: never writes it in place for want of a descriptor, and never leaves a file of its own.
TEST_F(Edges, TooFewFileDescriptors) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // UndefinedBehaviorSanitizer checks the type of each error raised on its first sight by
    // reading memory through a pipe of its own, which no free descriptor would let it make: it
    // then takes the error for no object of its type. It has seen them once here.
    EXPECT_EQ(outcome([] { raiseRunError(kTooManyOpenFiles); }), "4 Too many open files");
    EXPECT_EQ(outcome([] { raiseRunError(1005); }), "1005 Unknown Run-Time error : 1005");
    int refused = 0;
    int replaced = 0;
    // Each new descriptor takes the lowest number free, and the limit bounds the number: from
    // a limit that leaves none free above standard error to one that leaves plenty.
    for (int limitTo = 3; limitTo <= 24; ++limitTo) {
        SCOPED_TRACE("descriptors below " + std::to_string(limitTo));
        writeBytes(transfer, "earlier");
        writeBytes(dir / "WooFqDaz9" / ".DatZData.txt.project1-abc123", "left behind");
        struct stat earlier {};
        ASSERT_EQ(::stat(utf8(transfer).c_str(), &earlier), 0);
        struct rlimit limit = before;
        limit.rlim_cur = static_cast<rlim_t>(limitTo);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        const std::string said = outcome([&] { ConvertSourceFile(utf8(dir / "record.txt")); });
        ::setrlimit(RLIMIT_NOFILE, &before);
        struct stat now {};
        ASSERT_EQ(::stat(utf8(transfer).c_str(), &now), 0);
        if (said.empty()) {
            ++replaced;
            EXPECT_EQ(readBytes(transfer).substr(0, 12), "Jan\r\nNovak\r\n");
            EXPECT_NE(now.st_ino, earlier.st_ino) << "written in place, not replaced in one step";
            EXPECT_TRUE(beside().empty()) << beside().front();
        } else {
            ++refused;
            EXPECT_EQ(said, "4 Too many open files");
            EXPECT_EQ(readBytes(transfer), "earlier");
            for (const std::string& name : beside()) {
                EXPECT_EQ(name, ".DatZData.txt.project1-abc123") << "a file of this run's";
            }
        }
        EXPECT_FALSE(SOUBORREAD.isOpen());
        EXPECT_FALSE(SOUBORWRITE.isOpen());
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(replaced, 0);
}

// A program holds a lease on the transfer file and lets go once asked (SIGIO), a moment later:
// the run waits for it, as Windows waits for a program holding an oplock, and then replaces
// the file.
TEST_F(Edges, ALeaseHolderIsWaitedFor) {
    writeBytes(transfer, "earlier");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        sigset_t io;
        sigemptyset(&io);
        sigaddset(&io, SIGIO);
        sigprocmask(SIG_BLOCK, &io, nullptr);
        const int fd = ::open(utf8(transfer).c_str(), O_RDONLY);
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) ::_exit(3);
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        const timespec wait{10, 0};
        if (sigtimedwait(&io, nullptr, &wait) != SIGIO) ::_exit(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the holder took no lease";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome([&] { ConvertSourceFile(utf8(dir / "record.txt")); }), "");
    const auto took = std::chrono::steady_clock::now() - started;
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "3: no lease, 5: never asked to let go";
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_EQ(readBytes(transfer).substr(0, 12), "Jan\r\nNovak\r\n");
    ::close(ready[0]);
    ::close(ready[1]);
}

// The close of the new transfer file fails once it stands in place, and so does emptying it:
// the run says so, and keeps no descriptor open.
TEST_F(Edges, AFailedCloseLeavesNoDescriptorOpen) {
    writeBytes(transfer, "earlier");
    const int before = openDescriptors();
    stand.atOurMark = [&](int fd) {
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        stand.failClose = st.st_ino;
        stand.failTruncate = true;
    };
    const std::string said = outcome([&] { WriteBlankTransferFile(); });
    stand = Stand{};
    EXPECT_EQ(said, "1005 Unknown Run-Time error : 1005");
    EXPECT_EQ(openDescriptors(), before);
}

// Another user puts a link to a file of this user's in the transfer file's place, in the very
// instant the run opens it, before or after: the file the link leads to is never written,
// replaced or removed. Where the run cannot go on with the file it checked, it says "Access
// denied"; where it can, the transfer file's name holds the new content, not the link.
TEST_F(Edges, ALinkPutInTheTransferFilesPlaceIsNeverFollowed) {
    struct Case {
        const char* what;
        bool earlier;     // a transfer file there to begin with
        bool otherNames;  // with two more names, so that it is written where it lies
        bool before;      // the link put there just before the open, else just after it
        const char* said;
    };
    const Case cases[] = {
        {"the transfer file swapped for a link before its open", true, false, true,
         "5 Access denied"},
        {"a link where there was no transfer file, before the open", false, false, true,
         "5 Access denied"},
        {"a link where there was no transfer file, after the open", false, false, false, ""},
        {"the transfer file swapped for a link after its open", true, false, false, ""},
        {"a transfer file with other names swapped for a link after its open", true, true, false,
         "5 Access denied"},
    };
    const fs::path secret = dir / "secret.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(transfer);
        fs::remove(dir / "other-name.txt");
        fs::remove(dir / "third-name.txt");
        writeBytes(secret, "secret");
        struct stat was {};
        ASSERT_EQ(::stat(utf8(secret).c_str(), &was), 0);
        if (c.earlier) writeBytes(transfer, "earlier");
        if (c.otherNames) {
            fs::create_hard_link(transfer, dir / "other-name.txt");
            fs::create_hard_link(transfer, dir / "third-name.txt");
        }
        const auto plant = [&] {
            fs::create_symlink(secret, dir / "planted");
            fs::rename(dir / "planted", transfer);
        };
        (c.before ? stand.beforeTransferOpen : stand.afterTransferOpen) = plant;
        EXPECT_EQ(outcome([&] { WriteBlankTransferFile(); }), c.said);
        struct stat now {};
        ASSERT_EQ(::stat(utf8(secret).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino) << "the file the link leads to was replaced";
        EXPECT_EQ(readBytes(secret), "secret");
        if (std::string(c.said).empty()) {
            EXPECT_FALSE(fs::is_symlink(transfer));
            EXPECT_EQ(readBytes(transfer).size(), 48u);
        }
        stand = Stand{};
    }
}

// The rename of the run's own file is refused: the transfer file is a mount point (EBUSY), on
// another file system than its entry (EXDEV, as union file systems say), in a folder that lets
// nothing be renamed (EPERM), or our file was taken away (on a file system without locks a look
// of the other build's cannot tell it from one left behind). The run still writes its new
// content, where the transfer file lies, and says nothing; also where our file, made with its
// name on a file system without unnamed files, cannot be read back.
TEST_F(Edges, TheRenameOfOurFileRefused) {
    const auto takeAway = [&] {
        for (const auto& entry : fs::directory_iterator(transfer.parent_path())) {
            if (entry.path() != transfer) fs::remove(entry.path());
        }
    };
    for (const bool unreadable : {false, true}) {
        for (const int error : {EBUSY, EXDEV, EPERM, ENOENT}) {
            SCOPED_TRACE(std::string(unreadable ? "our file unreadable, " : "") +
                         std::strerror(error));
            writeBytes(transfer, "earlier");
            stand.noUnnamedFiles = unreadable;
            stand.oursUnreadable = unreadable;
            if (error == ENOENT) {
                stand.beforeOurRename = takeAway;
            } else {
                stand.renameError = error;
            }
            EXPECT_EQ(outcome([&] { ConvertSourceFile(utf8(dir / "record.txt")); }), "");
            EXPECT_EQ(readBytes(transfer).substr(0, 12), "Jan\r\nNovak\r\n");
            stand = Stand{};
            EXPECT_TRUE(beside().empty());
            takeAway();
        }
    }
}

// Something else changes the transfer file's place while the run writes, just before its file
// is put in place. Where the run is refused, the file that was the transfer file keeps what it
// held, wherever it is now; nothing outside the folder the run checked is written.
TEST_F(Edges, ThePlaceChangedWhileTheRunWrites) {
    const fs::path folder = transfer.parent_path();
    const fs::path moved = dir / "moved";
    const fs::path outside = dir / "outside";
    struct Case {
        const char* what;
        bool otherNames;  // with a second name, so that it is written where it lies
        std::function<void()> change;
        const char* said;
        fs::path earlier;  // where the earlier transfer file is then, keeping "earlier"; empty:
                           // nowhere kept
    };
    const Case cases[] = {
        {"the transfer file moved aside and a folder made at its name", false,
         [&] {
             fs::rename(transfer, folder / "saved.txt");
             fs::create_directory(transfer);
         },
         "5 Access denied", folder / "saved.txt"},
        {"the same, written where it lies", true,
         [&] {
             fs::rename(transfer, folder / "saved.txt");
             fs::create_directory(transfer);
         },
         "5 Access denied", folder / "saved.txt"},
        {"the transfer file moved aside and another file put at its name, written where it lies",
         true,
         [&] {
             fs::rename(transfer, folder / "saved.txt");
             writeBytes(transfer, "another");
         },
         "5 Access denied", folder / "saved.txt"},
        {"the folder moved away and a link to another put in its place", false,
         [&] {
             fs::rename(folder, moved);
             fs::create_directory_symlink(outside, folder);
         },
         "", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);  // a link of the case before, the link alone
        fs::remove_all(moved);
        fs::remove_all(outside);
        fs::create_directories(folder);
        fs::create_directories(outside);
        writeBytes(outside / "DatZData.txt", "victim");
        writeBytes(transfer, "earlier");
        if (c.otherNames) fs::create_hard_link(transfer, dir / "other-name.txt");
        stand.beforeOurRename = c.change;
        // A second name makes the run write in place, without its own file: the change comes
        // as the record has been read, at the first look at the transfer file's name then.
        if (c.otherNames) {
            stand.beforeOurRename = nullptr;
            stand.beforeWriteInPlace = c.change;
        }
        EXPECT_EQ(outcome([&] { ConvertSourceFile(utf8(dir / "record.txt")); }), c.said);
        if (!c.earlier.empty()) {
            EXPECT_EQ(readBytes(c.earlier), "earlier");
        }
        EXPECT_EQ(readBytes(outside / "DatZData.txt"), "victim");
        if (std::string(c.said).empty()) {
            // Put in place in the folder it found, under its old name.
            EXPECT_EQ(readBytes(moved / "DatZData.txt").substr(0, 12), "Jan\r\nNovak\r\n");
        }
        fs::remove(dir / "other-name.txt");
        stand = Stand{};
    }
}

}  // namespace
}  // namespace conversion
