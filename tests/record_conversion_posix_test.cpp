// Linux only: a file that may grow no further, what is not a file, an over-long name, and names
// on C: in another case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "record_conversion.h"
#include "support/conversion_fixture.h"
#include "support/fact_paths.h"
#include "support/run_error_assert.h"
#include "support/trees.h"

namespace conversion {
namespace {

namespace fs = std::filesystem;
using testsupport::ConversionTest;
using testsupport::readBytes;
using testsupport::transferBytes;
using testsupport::utf8;
using testsupport::writeBytes;

// A file that may grow no further (RLIMIT_FSIZE, as a full disk refuses it: EFBIG) fails the
// store, and the transfer file is left empty; a blank file fits. The system's signal for it
// (SIGXFSZ), which would end the program, is the program's to turn off. Replaced in one step
// and written where it lies (a second name) alike.
TEST_F(ConversionTest, FileThatMayGrowNoFurtherIsDiskFull) {
    std::string big;
    for (int line = 0; line < 13; ++line) big += std::string(100, 'a') + "\n";
    testsupport::writeBytes(dir / "record.txt", big);
    const auto signal = std::signal(SIGXFSZ, SIG_DFL);
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "written where it lies" : "replaced");
        testsupport::writeBytes(transfer, "earlier");
        if (secondName) fs::create_hard_link(transfer, dir / "other-name.txt");
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit limit = before;
        limit.rlim_cur = 1000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "record.txt")), 101, "Disk Full");
        const std::string after = testsupport::readBytes(transfer);
        WriteBlankTransferFile();
        const std::string blank = testsupport::readBytes(transfer);
        ::setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(after, "");
        EXPECT_EQ(blank.size(), 48u);
        EXPECT_FALSE(SOUBORREAD.isOpen());
        EXPECT_FALSE(SOUBORWRITE.isOpen());
        EXPECT_EQ(
            std::distance(fs::directory_iterator(transfer.parent_path()), fs::directory_iterator()),
            1);
        if (secondName) {
            EXPECT_EQ(testsupport::readBytes(dir / "other-name.txt"), blank);
        }
        std::signal(SIGXFSZ, SIG_DFL);
    }
    std::signal(SIGXFSZ, signal);
}

// The new transfer file takes the place of the earlier one with its mode and, where the run
// may give it (as the superuser), its owner; one with other hard links is written where it
// lies, so that every name of it holds the new content.
TEST_F(ConversionTest, ModeOwnerAndOtherNamesAreKept) {
    writeBytes(transfer, "earlier");
    ASSERT_EQ(::chmod(utf8(transfer).c_str(), 0640), 0);
    const bool superuser = ::geteuid() == 0;
    if (superuser) {
        ASSERT_EQ(::chown(utf8(transfer).c_str(), 65534, 65534), 0);
    }
    WriteBlankTransferFile();
    struct stat st {};
    ASSERT_EQ(::stat(utf8(transfer).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (superuser) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(readBytes(transfer).size(), 48u);

    fs::create_hard_link(transfer, dir / "other-name.txt");
    writeBytes(dir / "record.txt", "Jan\nNov\xC3\xA1k\n");
    ConvertSourceFile(utf8(dir / "record.txt"));
    EXPECT_EQ(readBytes(dir / "other-name.txt"), readBytes(transfer));
    EXPECT_EQ(readBytes(transfer).substr(0, 12), "Jan\r\nNovak\r\n");
    EXPECT_EQ(fs::hard_link_count(transfer), 2u);
}

// What is not a regular file once links are followed is refused at once, as the record and as
// the transfer file, and never waited on: a pipe with no writer, one with a writer that stays
// silent, a device, a socket.
TEST_F(ConversionTest, WhatIsNotAFileIsRefusedWithoutAWait) {
    writeBytes(transfer, "earlier");
    writeBytes(dir / "record.txt", "Novak\n");
    ASSERT_EQ(::mkfifo(utf8(dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "link-to-pipe");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = utf8(dir / "socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A writer that stays silent: a read of the pipe would wait for good.
    const int writer = ::open(utf8(dir / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const char* name : {"pipe", "link-to-pipe", "socket"}) {
        SCOPED_TRACE(name);
        EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / name)), 5, "Access denied");
        setTransferFilePath(utf8(dir / name));
        EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
        EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "record.txt")), 5, "Access denied");
        setTransferFilePath(utf8(transfer));
    }
    for (const char* device : {"/dev/null", "/dev/zero", "/dev/full"}) {
        SCOPED_TRACE(device);
        EXPECT_RUN_ERROR(ConvertSourceFile(device), 5, "Access denied");
        setTransferFilePath(device);
        EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
        setTransferFilePath(utf8(transfer));
    }
    ::close(writer);
    ::close(socket);
    EXPECT_EQ(testsupport::readBytes(transfer), "earlier");
    EXPECT_FALSE(SOUBORREAD.isOpen());
    EXPECT_FALSE(SOUBORWRITE.isOpen());
}

// A 300-byte name is over the 255 bytes Linux file systems commonly allow, so the open fails with
// ENAMETOOLONG. That errno has no code of its own and is reported as 1000 + 36 = 1036.
TEST_F(ConversionTest, UnmatchedErrnoNamesItsOwnCode) {
    const std::string name = testsupport::utf8(dir / std::string(300, 'n'));
    EXPECT_RUN_ERROR(ConvertSourceFile(name), 1036, "Unknown Run-Time error : 1036");
}

// The program's own paths on a drive whose names are in other cases than the program spells
// them: each run reaches the files Windows programs under Wine reach by those paths.
class OtherCaseDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("WINEPREFIX", (utf8(dir.path()) + "/p").c_str(), 1);
        setTransferFilePath("");
        ReleaseModuleState();
    }
    void TearDown() override { setTransferFilePath(""); }

    // The names in a folder of the drive, in the order it lists them.
    std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "p/drive_c" / folder)) {
            names.push_back(utf8(entry.path().filename()));
        }
        return names;
    }

    testsupport::SavedEnvironment environment;
    testsupport::TempDir dir;
    std::string drive = utf8(dir.path()) + "/p/drive_c";
};

const std::string kRecord = "Nov\xC3\xA1k\nJan\n01.02.2003\n";
const std::string kConverted =
    transferBytes({"Novak", "Jan", "01.02.2003", "", "", "", "", "", "", ") ", "", "", ""});
const std::string kBlank = transferBytes(
    {"", "", "88.88.8888", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""});

using testsupport::kDataBelowC;
using testsupport::kDataTop;
using testsupport::kTransferBelowC;
using testsupport::kTransferFolderBelowC;
using testsupport::kTransferName;
using testsupport::lower;
using testsupport::upper;

TEST_F(OtherCaseDrive, TransferFolderOfAnotherCase) {
    const std::string folder = lower(kTransferFolderBelowC);
    ASSERT_NE(folder, kTransferFolderBelowC) << "no capital letter in the transfer folder's name";
    testsupport::makeEntry(dir.path(), "p/drive_c/" + folder + "/");
    WriteBlankTransferFile();
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c" / folder / kTransferName), kBlank);
    EXPECT_EQ(entries(""), std::vector<std::string>{lower(testsupport::kTransferTop)});
}

TEST_F(OtherCaseDrive, TransferFileOfAnotherCaseIsReplacedWhereItIs) {
    const std::string transfer = upper(kTransferBelowC);
    const std::string record = upper(kDataBelowC) + "/NOVAK.TXT";
    testsupport::makeEntries(dir.path(), {"p/drive_c/" + transfer, "p/drive_c/" + record});
    testsupport::writeBytes(dir / "p/drive_c" / record, kRecord);
    ConvertSourceFile(drive + "/" + kDataBelowC + "/novak.txt");
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c" / transfer), kConverted);
    const std::vector<std::string> alone{upper(kTransferName)};
    EXPECT_EQ(entries(upper(kTransferFolderBelowC)), alone);
    WriteBlankTransferFile();
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c" / transfer), kBlank);
    EXPECT_EQ(entries(upper(kTransferFolderBelowC)), alone);
}

TEST_F(OtherCaseDrive, TransferFilePickedInAnotherCaseIsRefused) {
    testsupport::makeEntry(dir.path(), "p/drive_c/" + kTransferBelowC);
    const std::string before = testsupport::readBytes(dir / "p/drive_c" / kTransferBelowC);
    EXPECT_RUN_ERROR(
        ConvertSourceFile(drive + "/" + lower(kTransferFolderBelowC) + "/" + upper(kTransferName)),
        5, "Access denied");
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c" / kTransferBelowC), before);
}

TEST_F(OtherCaseDrive, WhatIsMissingInEveryCaseStaysMissing) {
    testsupport::makeEntry(dir.path(), "p/drive_c/" + lower(kDataBelowC) + "/");
    EXPECT_RUN_ERROR(ConvertSourceFile(drive + "/" + kDataBelowC + "/abc.txt"), 2,
                     "File not found");
    EXPECT_RUN_ERROR(ConvertSourceFile(drive + "/" + kDataTop + "/Missing/abc.txt"), 3,
                     "Invalid filename");
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 3, "Invalid filename");
    EXPECT_EQ(entries(""), std::vector<std::string>{lower(kDataTop)});
}

}  // namespace
}  // namespace conversion
