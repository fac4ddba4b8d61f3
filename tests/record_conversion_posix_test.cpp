// Linux only: a real full device, an over-long name, and where C: lies.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native_path.h"
#include "record_conversion.h"
#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"

namespace conversion {
namespace {

using testsupport::ConversionTest;

// Linux lets /dev/full be opened but fails each write with ENOSPC, so the error comes once output
// is pushed to the device, not at the open. The run must still end with the file closed.
TEST_F(ConversionTest, FullDeviceIsDiskFull) {
    setTransferFilePath("/dev/full");
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 101, "Disk Full");
    EXPECT_FALSE(SOUBORWRITE.isOpen());

    // Thirteen lines of 100 letters make 13 × 102 = 1326 output bytes with CR LF, against 48 for
    // the blank file, so this run has far more to write than the 256 bytes an open TextFile can be
    // seen to pass on at a time.
    std::string big;
    for (int line = 0; line < 13; ++line) big += std::string(100, 'a') + "\n";
    testsupport::writeBytes(dir / "record.txt", big);
    EXPECT_RUN_ERROR(ConvertSourceFile(testsupport::utf8(dir / "record.txt")), 101, "Disk Full");
    EXPECT_FALSE(SOUBORREAD.isOpen());
    EXPECT_FALSE(SOUBORWRITE.isOpen());
}

// A 300-byte name is over the 255 bytes Linux file systems commonly allow, so the open fails with
// ENAMETOOLONG. That errno has no code of its own and is reported as 1000 + 36 = 1036.
TEST_F(ConversionTest, UnmatchedErrnoNamesItsOwnCode) {
    const std::string name = testsupport::utf8(dir / std::string(300, 'n'));
    EXPECT_RUN_ERROR(ConvertSourceFile(name), 1036, "Unknown Run-Time error : 1036");
}

// Where C: lies: the Wine prefix from WINEPREFIX or the home folder, and its dosdevices/c: link.
class NativePath : public ::testing::Test {
  protected:
    // The old values are saved before anything is changed. nullopt records a variable that was
    // unset, which must not come back as an empty one.
    void SetUp() override {
        for (const char* name : {"HOME", "WINEPREFIX"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", "/home/someone", 1);
        ::unsetenv("WINEPREFIX");
        prefix = std::filesystem::path(::testing::TempDir()) / "native-path-prefix";
        // The folder name is fixed, so whatever an interrupted earlier run left there is cleared
        // first.
        std::filesystem::remove_all(prefix);
        std::filesystem::create_directories(prefix / "dosdevices");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::filesystem::remove_all(prefix);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    std::filesystem::path prefix;
};

// Each case sets the variable and the link, then checks the resulting path as text; the target
// folders need not exist. A relative link counts from dosdevices: "../../elsewhere/c" climbs past
// the prefix and ends beside it.
TEST_F(NativePath, DriveCAsWineFindsIt) {
    const std::string p = prefix.string();
    struct Case {
        const char* what;
        std::optional<std::string> winePrefix;  // nullopt: unset
        std::optional<std::string> link;        // the target of <prefix>/dosdevices/c:
        std::string drive;
    };
    const Case cases[] = {
        {"unset: the default prefix", std::nullopt, std::nullopt, "/home/someone/.wine/drive_c"},
        {"empty: the default prefix", "", std::nullopt, "/home/someone/.wine/drive_c"},
        {"set, no c: link", p, std::nullopt, p + "/drive_c"},
        {"set with a final slash", p + "/", std::nullopt, p + "/drive_c"},
        {"Wine's own link", p, "../drive_c", p + "/drive_c"},
        {"a link to another folder", p, "/srv/windows-c", "/srv/windows-c"},
        {"a relative link elsewhere", p, "../../elsewhere/c",
         (prefix.parent_path() / "elsewhere" / "c").string()},
        {"a dangling link, as it stands", p, p + "/nowhere", p + "/nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.winePrefix) {
            ::setenv("WINEPREFIX", c.winePrefix->c_str(), 1);
        } else {
            ::unsetenv("WINEPREFIX");
        }
        // The link of the previous case has to go first: create_symlink throws if the name is
        // taken, and a case without a link would otherwise inherit it. Removing a symlink leaves
        // its target alone.
        std::filesystem::remove(prefix / "dosdevices" / "c:");
        if (c.link) std::filesystem::create_symlink(*c.link, prefix / "dosdevices" / "c:");
        EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"),
                  c.drive + "/WooFqDaz9/DatZData.txt");
        // The drive letter is accepted in lower case too.
        EXPECT_EQ(paths::nativePath("c:\\Zorvanith\\ZDatabase"), c.drive + "/Zorvanith/ZDatabase");
        EXPECT_EQ(paths::environmentProblem(), std::nullopt);
    }
}

// The message must name both the variable and its quoted value, so that the user can tell which
// setting to correct.
TEST_F(NativePath, RelativeWinePrefixIsRefused) {
    ::setenv("WINEPREFIX", "wine-app", 1);
    const auto problem = paths::environmentProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("WINEPREFIX"), std::string::npos) << *problem;
    EXPECT_NE(problem->find("\"wine-app\""), std::string::npos) << *problem;
}

TEST_F(NativePath, WithoutHomeThePasswordDatabaseTells) {
    const struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because getpwuid returns static storage that a later call may overwrite.
    const std::string home = entry->pw_dir;
    for (bool unset : {true, false}) {
        if (unset) {
            ::unsetenv("HOME");
        } else {
            ::setenv("HOME", "", 1);
        }
        // An empty HOME counts as unset. A home of "/" is reduced to nothing, so the path starts
        // with "/.wine" and not "//.wine".
        EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"),
                  (home == "/" ? "" : home) + "/.wine/drive_c/WooFqDaz9/DatZData.txt");
    }
}

}  // namespace
}  // namespace conversion
