// The transfer file picked as the record is refused by what it is (its device and inode), not
// by the locks alone, on the real file system: where the locks fail (ENOLCK, as NFS without its
// lock service answers; this program's own fcntl stands in for such a file system), and through
// a bind mount of its folder. And two runs at once where the locks fail each put a whole file
// in place.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <fstream>
#include <string>

#include "record_conversion.h"
#include "run_error.h"
#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"

namespace {

bool locksFail = false;

int passOn(const char* name, int fd, int command, void* argument) {
    auto* real = reinterpret_cast<int (*)(int, int, ...)>(::dlsym(RTLD_NEXT, name));
    return real(fd, command, argument);
}

int stand(const char* name, int fd, int command, void* argument) {
    if (locksFail && (command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_SETLK ||
                      command == F_SETLKW)) {
        errno = ENOLCK;
        return -1;
    }
    return passOn(name, fd, command, argument);
}

}  // namespace

extern "C" int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return stand("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return stand("fcntl64", fd, command, argument);
}

namespace conversion {
namespace {

using testsupport::ConversionTest;
using testsupport::joinLines;
using testsupport::readBytes;
using testsupport::utf8;
using testsupport::writeBytes;

class LocksThatFail : public ConversionTest {
  protected:
    void SetUp() override {
        ConversionTest::SetUp();
        locksFail = true;
    }
    void TearDown() override {
        locksFail = false;
        ConversionTest::TearDown();
    }
};

TEST_F(LocksThatFail, TransferFilePickedAsTheRecordIsRefusedByWhatItIs) {
    const std::string earlier = joinLines({"Jan", "Nov\xC3\xA1k", "01.02.2003"}, "\r\n");
    writeBytes(transfer, earlier);
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(transfer)), 5, "Access denied");
    EXPECT_EQ(readBytes(transfer), earlier);
    // By another path to it too: a link to the file, and its folder named through "..".
    std::filesystem::create_symlink(transfer, dir / "link.txt");
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "link.txt")), 5, "Access denied");
    EXPECT_RUN_ERROR(
        ConvertSourceFile(utf8(dir / "WooFqDaz9" / ".." / "WooFqDaz9" / "DatZData.txt")), 5,
        "Access denied");
    EXPECT_EQ(readBytes(transfer), earlier);
}

// Two runs at once, each converting a record of its own: the transfer file is one of the two
// whole, each time.
TEST_F(LocksThatFail, TwoRunsAtOnceEachPutAWholeFileInPlace) {
    std::string converted[2];
    for (int run = 0; run < 2; ++run) {
        std::string record;
        for (int line = 1; line <= 13; ++line) {
            record += std::string(200000, static_cast<char>('a' + line + 13 * run)) + "\n";
        }
        writeBytes(dir / ("record" + std::to_string(run) + ".txt"), record);
        ConvertSourceFile(utf8(dir / ("record" + std::to_string(run) + ".txt")));
        converted[run] = readBytes(transfer);
    }
    for (int round = 0; round < 20; ++round) {
        pid_t runs[2];
        for (int run = 0; run < 2; ++run) {
            runs[run] = ::fork();
            if (runs[run] == 0) {
                try {
                    ConvertSourceFile(utf8(dir / ("record" + std::to_string(run) + ".txt")));
                } catch (const RunError&) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
        }
        for (const pid_t run : runs) {
            int status = 0;
            ::waitpid(run, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string now = readBytes(transfer);
        EXPECT_TRUE(now == converted[0] || now == converted[1])
            << "a transfer file of " << now.size() << " bytes";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "WooFqDaz9"),
                            std::filesystem::directory_iterator()),
              1);
}

// A bind mount shows the folder again at another path, the file with its own device and inode:
// picked there, it is refused. The mount is made in a mount namespace of a child's own (as the
// superuser, or in a user namespace of its own), which no other process sees; the locks fail
// there, so that what refuses it is the file's identity.
TEST_F(ConversionTest, TransferFilePickedThroughABindMountIsRefused) {
    const std::string earlier = "Jan\r\nNovak\r\n";
    writeBytes(transfer, earlier);
    std::filesystem::create_directory(dir / "mirror");
    const pid_t child = ::fork();
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(3);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(utf8(dir / "WooFqDaz9").c_str(), utf8(dir / "mirror").c_str(), nullptr, MS_BIND,
                    nullptr) != 0) {
            ::_exit(4);
        }
        locksFail = true;  // refused by what it is, not by the locks
        try {
            ConvertSourceFile(utf8(dir / "mirror" / "DatZData.txt"));
        } catch (const RunError& error) {
            ::_exit(error.code() == kAccessDenied ? 0 : 5);
        }
        ::_exit(6);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "3: no mount namespace could be made, 4: the bind mount failed, 5: another failure "
           "than Access denied, 6: no failure";
    EXPECT_EQ(readBytes(transfer), earlier);
}

}  // namespace
}  // namespace conversion
