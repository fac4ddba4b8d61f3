// Each name of a path found as Wine finds it, whatever its case, on real folders: one folder per
// case, made as the case lists its entries, and the path the lookup gives. Where two entries
// answer, the one the folder lists first is the answer, as with Wine; the test reads that order
// from the folder itself. And the lookup lists a folder only when the exact name is missing,
// watched through this program's own opendir, which passes each call on to the C library.
#include "name_lookup.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/trees.h"

namespace {

bool watching = false;
std::vector<std::string> listed;  // the folders opened for listing while watching

}  // namespace

extern "C" DIR* opendir(const char* name) {
    if (watching) listed.emplace_back(name);
    auto* real = reinterpret_cast<DIR* (*)(const char*)>(::dlsym(RTLD_NEXT, "opendir"));
    return real(name);
}

namespace {

// The first of `candidates` (names in one folder) in the order the folder lists its entries.
std::string firstListed(const std::filesystem::path& folder,
                        const std::vector<std::string>& candidates) {
    DIR* listing = ::opendir(folder.c_str());
    std::string first;
    while (const dirent* entry = listing ? ::readdir(listing) : nullptr) {
        for (const std::string& candidate : candidates) {
            if (candidate == entry->d_name && first.empty()) first = candidate;
        }
    }
    if (listing) ::closedir(listing);
    return first;
}

TEST(NameLookup, EachNameFoundAsWineFindsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> entries;  // made in this order
        std::string path;                  // looked up below the case's folder
        std::string found;
        // Names in the folder of the last name, of which the first listed is the answer's last
        // name: entries that differ only in case, with no exact one among them.
        std::vector<std::string> firstOf = {};
    };
    const Case cases[] = {
        {"exact names",
         {"Zorvanith/ZDatabase/Novak.txt"},
         "Zorvanith/ZDatabase/Novak.txt",
         "Zorvanith/ZDatabase/Novak.txt"},
        {"other cases, folders and file",
         {"ZORVANITH/zdatabase/NOVAK.TXT"},
         "Zorvanith/ZDatabase/novak.txt",
         "ZORVANITH/zdatabase/NOVAK.TXT"},
        {"a new file in a folder of another case",
         {"woofqdaz9/"},
         "WooFqDaz9/DatZData.txt",
         "woofqdaz9/DatZData.txt"},
        {"a missing folder stays missing",
         {"Zorvanith/"},
         "WooFqDaz9/DatZData.txt",
         "WooFqDaz9/DatZData.txt"},
        {"the exact one of entries differing only in case",
         {"t/datzdata.txt", "t/DATZDATA.TXT", "t/DatZData.txt"},
         "t/DatZData.txt",
         "t/DatZData.txt"},
        {"no exact one: the first listed",
         {"t/datzdata.txt", "t/DATZDATA.TXT"},
         "t/DatZData.txt",
         "t/",
         {"datzdata.txt", "DATZDATA.TXT"}},
        {"Czech letters", {"ČERNÝ.txt", "ŮL.txt"}, "černý.TXT", "ČERNÝ.txt"},
        {"Ů and ů", {"ŮL.txt"}, "ůl.txt", "ŮL.txt"},
        {"Russian letters", {"ЖУК/щука.txt"}, "жук/ЩУКА.TXT", "ЖУК/щука.txt"},
        {"letters that differ also without case", {"novák.txt"}, "NOVAK.TXT", "NOVAK.TXT"},
        {"not UTF-8: as it stands", {"NOV\xC1K.txt"}, "NOV\xC1K.txt", "NOV\xC1K.txt"},
        {"not UTF-8 against UTF-8", {"NOV\xC1K.txt"}, "nov\xC3\xA1k.txt", "nov\xC3\xA1k.txt"},
        {"not UTF-8, the same to Windows", {"a\xFF.txt"}, "A\xEF\xBF\xBD.TXT", "a\xFF.txt"},
        {"a name that is a file, then a name in it",
         {"Zorvanith"},
         "zorvanith/ZDatabase/x.txt",
         "Zorvanith/ZDatabase/x.txt"},
        {"a dangling link as written",
         {"t/DatZData.txt -> nowhere"},
         "t/datzdata.txt",
         "t/DatZData.txt"},
        {"a link to a folder, then a name in what it leads to",
         {"Real/ZDatabase/NOVAK.TXT", "zorvanith -> Real"},
         "Zorvanith/zdatabase/novak.txt",
         "zorvanith/ZDatabase/NOVAK.TXT"},
        {"a link's target is not looked up again",
         {"REAL/", "WooFqDaz9 -> real"},
         "woofqdaz9/DatZData.txt",
         "WooFqDaz9/DatZData.txt"},
        {"empty names between slashes",
         {"ZORVANITH/ZDatabase/"},
         "zorvanith//zdatabase/",
         "ZORVANITH/ZDatabase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TempDir dir;
        testsupport::makeEntries(dir.path(), c.entries);
        std::string expected = testsupport::utf8(dir.path()) + "/" + c.found;
        if (!c.firstOf.empty()) expected += firstListed(dir / c.found, c.firstOf);
        EXPECT_EQ(paths::findPath(testsupport::utf8(dir.path()), c.path), expected);
    }
}

// Wine takes a name as it stands only when what it names is there: a dangling link yields to an
// entry of another case listed before it. Which of two entries a folder lists first is its own
// affair, so the folder holds twenty such pairs, and at least one of them must be listed file
// first for the rule to have been put to the test.
TEST(NameLookup, DanglingLinkYieldsToAnEntryListedBeforeIt) {
    const testsupport::TempDir dir;
    for (int n = 1; n <= 20; ++n) {
        testsupport::makeEntry(dir.path(), "DATZDATA" + std::to_string(n) + ".TXT");
        testsupport::makeEntry(dir.path(), "DatZData" + std::to_string(n) + ".txt -> nowhere");
    }
    int fileFirst = 0;
    for (int n = 1; n <= 20; ++n) {
        const std::string file = "DATZDATA" + std::to_string(n) + ".TXT";
        const std::string link = "DatZData" + std::to_string(n) + ".txt";
        const std::string first = firstListed(dir.path(), {file, link});
        if (first == file) ++fileFirst;
        EXPECT_EQ(paths::findName(testsupport::utf8(dir.path()), link), first);
    }
    EXPECT_GT(fileFirst, 0) << "every link was listed before its file";
}

TEST(NameLookup, FromTheRootOfTheFileSystem) {
    EXPECT_EQ(paths::findPath("/", "tmp"), "/tmp");
    EXPECT_EQ(paths::findPath("/", ""), "/");
}

TEST(NameLookup, ListsAFolderOnlyWhenTheExactNameIsMissing) {
    const testsupport::TempDir dir;
    testsupport::makeEntry(dir.path(), "Zorvanith/ZDatabase/Novak.txt");
    const std::string root = testsupport::utf8(dir.path());
    struct Case {
        const char* path;
        std::vector<std::string> listed;  // below the root
    };
    const Case cases[] = {
        {"Zorvanith/ZDatabase/Novak.txt", {}},
        {"Zorvanith/ZDatabase/novak.txt", {"/Zorvanith/ZDatabase"}},
        {"zorvanith/ZDatabase/Novak.txt", {""}},
        {"Zorvanith/ZDatabase/Missing.txt", {"/Zorvanith/ZDatabase"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        listed.clear();
        watching = true;
        paths::findPath(root, c.path);
        watching = false;
        std::vector<std::string> expected;
        for (const std::string& folder : c.listed) expected.push_back(root + folder);
        EXPECT_EQ(listed, expected);
    }
}

}  // namespace
