// The names of the files of ours beside the transfer file: what a run makes, and what its look
// for those left behind takes for one of them, on every platform alike.
#include "ours.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace conversion::ours {
namespace {

TEST(OursNames, ANewNameIsOurs) {
    std::set<std::string> seen;
    for (const std::uint32_t random : {0u, 1u, 35u, 36u, 2176782335u, 4294967295u}) {
        const std::string name = newName("DatZData.txt", random);
        SCOPED_TRACE(name);
        EXPECT_EQ(name.size(), std::string(".DatZData.txt.project1-").size() + kRandomLetters);
        EXPECT_EQ(name.rfind(".DatZData.txt.project1-", 0), 0u);
        EXPECT_TRUE(isOurs(name, "DatZData.txt"));
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(newName("DatZData.txt", 0), ".DatZData.txt.project1-000000");
    EXPECT_EQ(newName("DatZData.txt", 35), ".DatZData.txt.project1-z00000");
}

TEST(OursNames, OnlyTheFormARunMakesIsOurs) {
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        {".DatZData.txt.project1-abc123", true},
        // The transfer file's name in another case it may have had when the run made it.
        {".datzdata.TXT.project1-ffffff", true},
        {".DATZDATA.TXT.project1-000000", true},
        // What the program never makes.
        {".DatZData.txt.project1-saved-2026-01-01.txt", false},
        {".DatZData.txt.PROJECT1-ffffff", false},
        {".DatZData.txt.project1-FFFFFF", false},
        {".DatZData.txt.project1-fffff", false},
        {".DatZData.txt.project1-fffffff", false},
        {".DatZData.txt.project1-ffff f", false},
        {".DatZData.txt.project1-ffff\xC3\xA9", false},
        {"DatZData.txt.project1-ffffff", false},
        {"..DatZData.txt.project1-ffffff", false},
        {".DatZData.txtx.project1-ffffff", false},
        {".DatZData.txt.project1_ffffff", false},
        {".Other.txt.project1-ffffff", false},
        {".project1-ffffff", false},
        {"", false},
        {"DatZData.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOurs(c.name, "DatZData.txt"), c.ours) << c.name;
    }
}

// A name in letters that have capitals of their own, compared as Windows compares them.
TEST(OursNames, TheTransferFilesNameAsWindowsComparesIt) {
    EXPECT_TRUE(
        isOurs(".\xC4\x8C\x65rn\xC3\xBD.txt.project1-abc123", "\xC4\x8D\x45RN\xC3\x9D.TXT"));
    EXPECT_FALSE(isOurs(".Cerny.txt.project1-abc123", "\xC4\x8D\x65rn\xC3\xBD.txt"));
}

}  // namespace
}  // namespace conversion::ours
