// Linux only: a real full device, an over-long name, and where C: lies.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "native_path.h"
#include "record_conversion.h"
#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"

namespace conversion {
namespace {

using testsupport::ConversionTest;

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

TEST(NativePath, DriveCIsTheDefaultWinePrefix) {
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";

    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"),
              "/home/someone/.wine/drive_c/WooFqDaz9/DatZData.txt");
    EXPECT_EQ(paths::nativePath("C:\\Zorvanith\\ZDatabase"),
              "/home/someone/.wine/drive_c/Zorvanith/ZDatabase");

    // Without HOME, the password database tells.
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string home = entry->pw_dir;
    for (bool unset : {true, false}) {
        if (unset) {
            ::unsetenv("HOME");
        } else {
            ::setenv("HOME", "", 1);
        }
        EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"),
                  (home == "/" ? "" : home) + "/.wine/drive_c/WooFqDaz9/DatZData.txt");
    }

    if (saved) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

}  // namespace
}  // namespace conversion
