// Where C: lies on Linux (the Wine prefix from WINEPREFIX or the home folder, its dosdevices/c:
// link as the kernel follows it) and each name on it found whatever its case, on real folders.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "native_path.h"
#include "support/files.h"
#include "support/trees.h"

namespace {

namespace fs = std::filesystem;
using testsupport::utf8;

class NativePath : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("HOME", "/home/someone", 1);
        ::unsetenv("WINEPREFIX");
    }

    testsupport::SavedEnvironment environment;
    testsupport::TempDir dir;
    // The folder as the kernel names it, with no link on its way.
    std::string base = utf8(fs::canonical(dir.path()));
};

TEST_F(NativePath, DriveCAsWineFindsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;       // made below the case's folder, {} standing for it
        std::optional<std::string> winePrefix;  // below it; nullopt: unset
        std::string drive;                      // below it, or absolute
    };
    const Case cases[] = {
        {"unset: the default prefix", {}, std::nullopt, "/home/someone/.wine/drive_c"},
        {"set, no c: link", {"p/dosdevices/"}, "p", "p/drive_c"},
        {"set with a final slash", {"p/dosdevices/"}, "p/", "p/drive_c"},
        {"Wine's own link", {"p/drive_c/", "p/dosdevices/c: -> ../drive_c"}, "p", "p/drive_c"},
        {"a link to another folder", {"c/", "p/dosdevices/c: -> {}/c"}, "p", "c"},
        {"a relative link elsewhere",
         {"elsewhere/c/", "p/dosdevices/c: -> ../../elsewhere/c"},
         "p",
         "elsewhere/c"},
        {"a dangling link: nothing is found through it",
         {"p/dosdevices/c: -> ../nowhere"},
         "p",
         "p/dosdevices/c:"},
        // A ".." after a link steps out of where the link leads: the kernel's drive, not the
        // one the link's target names beside the link as text.
        {"dosdevices a link, with Wine's own c: link",
         {"p/drive_c/", "shared/drive_c/", "shared/dosdevices/c: -> ../drive_c",
          "p/dosdevices -> ../shared/dosdevices"},
         "p",
         "shared/drive_c"},
        {"dosdevices a link to a folder without the drive",
         {"p/drive_c/", "shared/dosdevices/c: -> ../drive_c",
          "p/dosdevices -> ../shared/dosdevices"},
         "p",
         "p/dosdevices/c:"},
        {"the prefix reached through a link, c: two folders up",
         {"x/", "real/x/", "real/pfx/dosdevices/c: -> ../../x", "link -> real/pfx"},
         "link",
         "real/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir caseDir;
        const std::string root = utf8(fs::canonical(caseDir.path()));
        for (std::string entry : c.entries) {
            if (const auto at = entry.find("{}"); at != std::string::npos)
                entry.replace(at, 2, root);
            testsupport::makeEntry(caseDir.path(), entry);
        }
        if (c.winePrefix) {
            ::setenv("WINEPREFIX", (root + "/" + *c.winePrefix).c_str(), 1);
        } else {
            ::unsetenv("WINEPREFIX");
        }
        const std::string drive = c.drive.front() == '/' ? c.drive : root + "/" + c.drive;
        EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"),
                  drive + "/WooFqDaz9/DatZData.txt");
        EXPECT_EQ(paths::nativePath("c:\\Zorvanith\\ZDatabase"), drive + "/Zorvanith/ZDatabase");
        EXPECT_EQ(paths::environmentProblem(), std::nullopt);
    }
}

TEST_F(NativePath, EmptyWinePrefixIsTheDefault) {
    ::setenv("WINEPREFIX", "", 1);
    EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"),
              "/home/someone/.wine/drive_c/WooFqDaz9/DatZData.txt");
    EXPECT_EQ(paths::environmentProblem(), std::nullopt);
}

TEST_F(NativePath, NamesOnTheDriveWhateverTheirCase) {
    testsupport::makeEntries(dir.path(), {"p/drive_c/WOOFQDAZ9/datzdata.txt",
                                          "p/drive_c/zorvanith/ZDATABASE/Novak.txt", "ZORVANITH/"});
    ::setenv("WINEPREFIX", (base + "/p").c_str(), 1);
    const std::string drive = base + "/p/drive_c";
    EXPECT_EQ(paths::nativePath("C:\\WooFqDaz9\\DatZData.txt"), drive + "/WOOFQDAZ9/datzdata.txt");
    EXPECT_EQ(paths::nativePath("C:\\Zorvanith\\ZDatabase"), drive + "/zorvanith/ZDATABASE");
    struct Case {
        std::string path;
        std::string found;
    };
    const Case cases[] = {
        {drive + "/Zorvanith/ZDatabase/novak.txt", drive + "/zorvanith/ZDATABASE/Novak.txt"},
        {drive + "/Zorvanith/ZDatabase/abc.txt", drive + "/zorvanith/ZDATABASE/abc.txt"},
        {drive + "/WooFqDaz9/DatZData.txt", drive + "/WOOFQDAZ9/datzdata.txt"},
        // Elsewhere than on C: a path is as it stands.
        {base + "/Zorvanith", base + "/Zorvanith"},
        {drive + "x/WooFqDaz9", drive + "x/WooFqDaz9"},
        {drive, drive},
        {"relative/WOOFQDAZ9", "relative/WOOFQDAZ9"},
    };
    for (const Case& c : cases) EXPECT_EQ(paths::foundPath(c.path), c.found) << c.path;
}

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
}

}  // namespace
