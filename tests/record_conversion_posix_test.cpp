// Linux only: a real full device, an over-long name, and names on C: in another case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record_conversion.h"
#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"
#include "support/trees.h"

namespace conversion {
namespace {

namespace fs = std::filesystem;
using testsupport::ConversionTest;
using testsupport::transferBytes;
using testsupport::utf8;

TEST_F(ConversionTest, FullDeviceIsDiskFull) {
    setTransferFilePath("/dev/full");
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 101, "Disk Full");
    EXPECT_FALSE(SOUBORWRITE.isOpen());

    std::string big;
    for (int line = 0; line < 13; ++line) big += std::string(100, 'a') + "\n";
    testsupport::writeBytes(dir / "record.txt", big);
    EXPECT_RUN_ERROR(ConvertSourceFile(testsupport::utf8(dir / "record.txt")), 101, "Disk Full");
    EXPECT_FALSE(SOUBORREAD.isOpen());
    EXPECT_FALSE(SOUBORWRITE.isOpen());
}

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

TEST_F(OtherCaseDrive, TransferFolderOfAnotherCase) {
    testsupport::makeEntry(dir.path(), "p/drive_c/woofqdaz9/");
    WriteBlankTransferFile();
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c/woofqdaz9/DatZData.txt"), kBlank);
    EXPECT_EQ(entries(""), std::vector<std::string>{"woofqdaz9"});
}

TEST_F(OtherCaseDrive, TransferFileOfAnotherCaseIsReplacedWhereItIs) {
    testsupport::makeEntries(dir.path(), {"p/drive_c/WOOFQDAZ9/DATZDATA.TXT",
                                          "p/drive_c/ZORVANITH/zdatabase/NOVAK.TXT"});
    testsupport::writeBytes(dir / "p/drive_c/ZORVANITH/zdatabase/NOVAK.TXT", kRecord);
    ConvertSourceFile(drive + "/Zorvanith/ZDatabase/novak.txt");
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c/WOOFQDAZ9/DATZDATA.TXT"), kConverted);
    EXPECT_EQ(entries("WOOFQDAZ9"), std::vector<std::string>{"DATZDATA.TXT"});
    WriteBlankTransferFile();
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c/WOOFQDAZ9/DATZDATA.TXT"), kBlank);
    EXPECT_EQ(entries("WOOFQDAZ9"), std::vector<std::string>{"DATZDATA.TXT"});
}

TEST_F(OtherCaseDrive, TransferFilePickedInAnotherCaseIsRefused) {
    testsupport::makeEntry(dir.path(), "p/drive_c/WooFqDaz9/DatZData.txt");
    const std::string before = testsupport::readBytes(dir / "p/drive_c/WooFqDaz9/DatZData.txt");
    EXPECT_RUN_ERROR(ConvertSourceFile(drive + "/woofqdaz9/DATZDATA.TXT"), 5, "Access denied");
    EXPECT_EQ(testsupport::readBytes(dir / "p/drive_c/WooFqDaz9/DatZData.txt"), before);
}

TEST_F(OtherCaseDrive, WhatIsMissingInEveryCaseStaysMissing) {
    testsupport::makeEntry(dir.path(), "p/drive_c/zorvanith/zdatabase/");
    EXPECT_RUN_ERROR(ConvertSourceFile(drive + "/Zorvanith/ZDatabase/abc.txt"), 2,
                     "File not found");
    EXPECT_RUN_ERROR(ConvertSourceFile(drive + "/Zorvanith/Missing/abc.txt"), 3,
                     "Invalid filename");
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 3, "Invalid filename");
    EXPECT_EQ(entries(""), std::vector<std::string>{"zorvanith"});
}

}  // namespace
}  // namespace conversion
