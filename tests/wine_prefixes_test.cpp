// The Wine prefixes of a home folder as the Wine managers record them, and the prefix each
// edition is found in, on home folders laid out as each manager lays them out.
#include "wine_prefixes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "facts.h"
#include "native_path.h"
#include "support/fact_paths.h"
#include "support/files.h"
#include "support/trees.h"

namespace {

namespace fs = std::filesystem;
using testsupport::utf8;

// A record of a manager's: its path below the home folder and what it holds, "{home}" standing
// for the home folder.
struct Record {
    // Kept relative, since makeHome joins it to the home folder with "/", and an absolute path
    // there would replace the home folder.
    std::string path;
    std::string text;
};

// Puts the real home folder in place of each "{home}", so that cases can be written before their
// folder exists. Text without the marker comes back unchanged, and "{}" as in `system: {}` is left
// alone.
std::string withHome(std::string text, const std::string& home) {
    // The search goes on from the start of the path just put in, not past it, so the loop ends
    // only if `home` does not itself hold "{home}".
    for (auto at = text.find("{home}"); at != std::string::npos; at = text.find("{home}", at)) {
        text.replace(at, 6, home);
    }
    return text;
}

// Gives each case a home folder of its own below one temporary folder, and points HOME at it. A
// test calls makeHome once for each case and then looks for prefixes there.
class WinePrefixes : public ::testing::Test {
  protected:
    // These would send a lookup to folders of whoever runs the tests instead of the made home
    // folder. HOME is not touched here because makeHome sets it for each case.
    void SetUp() override {
        ::unsetenv("WINEPREFIX");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // A home folder of its own for a case, laid out by `entries` (as makeEntry makes them,
    // "{home}" in a link's target standing for it) and `records`.
    std::string makeHome(const std::vector<std::string>& entries,
                         const std::vector<Record>& records) {
        // The count goes up before it is used, giving home1, home2 and so on, so nothing laid out
        // for one case is there for the next.
        const fs::path home = dir.path() / ("home" + std::to_string(++homes));
        fs::create_directories(home);
        // fs::canonical needs a folder that exists, so this comes after its creation. It resolves
        // links in the temporary folder's own path, giving the tests one spelling to compare found
        // paths with.
        const std::string root = utf8(fs::canonical(home));
        for (const std::string& entry : entries)
            testsupport::makeEntry(home, withHome(entry, root));
        for (const Record& record : records) {
            // A record brings its own parent folders, so a case need not list them among its
            // entries. Folders already made by the entries are no error.
            fs::create_directories((home / record.path).parent_path());
            testsupport::writeBytes(home / record.path, withHome(record.text, root));
        }
        ::setenv("HOME", root.c_str(), 1);
        // The same spelling that went into HOME, the records and the links' targets, so callers
        // can build expected paths from it.
        return root;
    }

    // Declared first, so it is constructed before SetUp changes any variable and destroyed after
    // the temporary folder.
    testsupport::SavedEnvironment environment;
    testsupport::TempDir dir;
    int homes = 0;
};

// The prefixes found, below the home folder where they are, with who made them.
std::vector<std::pair<std::string, std::string>> found(const std::string& home) {
    // Keeps the order knownPrefixes gives. The tests compare whole vectors, so a change of order
    // fails them as surely as a missing prefix.
    std::vector<std::pair<std::string, std::string>> out;
    for (const paths::Prefix& prefix : paths::knownPrefixes(paths::placesOf(home))) {
        std::string path = prefix.path;
        // rfind with position 0 tests only the beginning. The slash keeps home1 from matching a
        // path in home10, and is cut off with the home folder: /t/home1/.wine becomes .wine. A
        // path outside the home folder stays whole and so shows up as a mismatch.
        if (path.rfind(home + "/", 0) == 0) path = path.substr(home.size() + 1);
        out.emplace_back(path, prefix.manager);
    }
    return out;
}

// Names Games/zorvanith as its prefix. A case that expects that prefix must also lay out a drive_c
// there, directly or through a link, as the record by itself is not enough.
const char kLutrisGame[] =
    "game:\n"
    "  exe: {home}/Games/zorvanith/drive_c/Zorvanith/Zorvanith.exe\n"
    "  prefix: {home}/Games/zorvanith\n"
    "game_slug: zorvanith\n"
    "name: Zorvanith\n"
    "system: {}\n"
    "wine:\n"
    "  version: lutris-7.2-2-x86_64\n";

// Library "0" is Steam's own folder, which its case also reaches through ~/.steam/steam, so its
// prefix must come out once, under the ~/.steam/steam spelling. The nested "apps" block must be
// stepped over to get to library "1", which has a path and nothing else.
const char kSteamLibraries[] =
    "\"libraryfolders\"\n"
    "{\n"
    "\t\"0\"\n"
    "\t{\n"
    "\t\t\"path\"\t\t\"{home}/.local/share/Steam\"\n"
    "\t\t\"label\"\t\t\"\"\n"
    "\t\t\"apps\"\n"
    "\t\t{\n"
    "\t\t\t\"228980\"\t\t\"0\"\n"
    "\t\t}\n"
    "\t}\n"
    "\t\"1\"\n"
    "\t{\n"
    "\t\t\"path\"\t\t\"{home}/disk2/SteamLibrary\"\n"
    "\t}\n"
    "}\n";

TEST_F(WinePrefixes, EachManagersRecordsAndFolders) {
    struct Case {
        const char* what;
        // A trailing slash makes a folder, " -> " a link, and neither of them a plain file:
        // "file/drive_c" is a file where a folder is needed.
        std::vector<std::string> entries;
        std::vector<Record> records;
        // Pairs of path below the home folder and manager, in the order they must be found.
        std::vector<std::pair<std::string, std::string>> prefixes;
    };
    const Case cases[] = {
        {"nothing at all", {}, {}, {}},
        {"Wine's own default",
         {".wine/drive_c/", ".wine/dosdevices/c: -> ../drive_c"},
         {},
         {{".wine", "Wine's default"}}},
        {"Lutris, a game in its configuration folder (before 0.5.13)",
         {"Games/zorvanith/drive_c/"},
         {{".config/lutris/games/zorvanith-1700000000.yml", kLutrisGame}},
         {{"Games/zorvanith", "Lutris"}}},
        {"Lutris, in its data folder, quoted, with ~ and a space; a record of no game",
         {"Games/other game/drive_c/", "Games/unnamed/drive_c/"},
         {{".local/share/lutris/games/other-1.yml", "game:\n  prefix: '~/Games/other game'\n"},
          {".local/share/lutris/games/notes.txt", "game:\n  prefix: {home}/Games/unnamed\n"},
          {".local/share/lutris/games/system.yml", "system:\n  prefix: {home}/Games/unnamed\n"}},
         {{"Games/other game", "Lutris"}}},
        {"Lutris' Flatpak",
         {"Games/zorvanith/drive_c/"},
         {{".var/app/net.lutris.Lutris/data/lutris/games/z-1.yml", kLutrisGame}},
         {{"Games/zorvanith", "Lutris"}}},
        {"Bottles: its bottles, and one kept elsewhere that its library names",
         {".local/share/bottles/bottles/Zorvanith/drive_c/", ".local/share/bottles/bottles/Empty/",
          "elsewhere/Custom/drive_c/"},
         {{".local/share/bottles/library.yml",
           "0b8e4f6e-3c1d-4c7a-9a63-5c2b9d1f0e11:\n"
           "  bottle:\n"
           "    name: Custom\n"
           "    path: {home}/elsewhere/Custom\n"
           "  id: 4f1c\n"
           "  name: WooFqDaz9\n"
           "6a2e:\n"
           "  bottle:\n"
           "    name: Zorvanith\n"
           "    path: Zorvanith\n"
           "  id: 77aa\n"}},
         {{".local/share/bottles/bottles/Zorvanith", "Bottles"}, {"elsewhere/Custom", "Bottles"}}},
        {"Bottles' Flatpak",
         {".var/app/com.usebottles.bottles/data/bottles/bottles/Paid/drive_c/"},
         {},
         {{".var/app/com.usebottles.bottles/data/bottles/bottles/Paid", "Bottles"}}},
        {"winetricks, PlayOnLinux and CrossOver, each in its folder",
         {".local/share/wineprefixes/zorvanith/drive_c/", ".PlayOnLinux/wineprefix/Paid/drive_c/",
          ".cxoffice/Zorvanith/drive_c/", ".cxoffice/not-a-bottle/"},
         {},
         {{".local/share/wineprefixes/zorvanith", "winetricks"},
          {".PlayOnLinux/wineprefix/Paid", "PlayOnLinux"},
          {".cxoffice/Zorvanith", "CrossOver"}}},
        {"Steam: each library its list names, reached by ~/.steam and by its own path",
         {".local/share/Steam/steamapps/compatdata/228980/pfx/drive_c/",
          "disk2/SteamLibrary/steamapps/compatdata/1234/pfx/drive_c/",
          "disk2/SteamLibrary/steamapps/compatdata/5678/",
          ".steam/steam -> {home}/.local/share/Steam", ".steam/root -> {home}/.local/share/Steam"},
         {{".local/share/Steam/steamapps/libraryfolders.vdf", kSteamLibraries}},
         {{".steam/steam/steamapps/compatdata/228980/pfx", "Steam"},
          {"disk2/SteamLibrary/steamapps/compatdata/1234/pfx", "Steam"}}},
        {"Steam's Flatpak, and a list of libraries as Steam wrote it before 2021",
         {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1/pfx/drive_c/",
          "old/steamapps/compatdata/2/pfx/drive_c/"},
         {{".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf",
           "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"{home}/"
           "old\"\n}\n"}},
         {{".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/1/pfx",
           "Steam"},
          {"old/steamapps/compatdata/2/pfx", "Steam"}}},
        {"Heroic: a game's prefix, a Proton one, its default one, and its Flatpak's",
         {"Games/Heroic/Prefixes/Zorvanith/drive_c/", "Games/Heroic/Prefixes/Proton/pfx/drive_c/",
          "Games/Heroic/Prefixes/default/drive_c/", "Games/Heroic/Prefixes/Flat/drive_c/"},
         {{".config/heroic/GamesConfig/Zorvanith.json",
           "{\n  \"Zorvanith\": {\n    \"wineVersion\": {\"bin\": \"/usr/bin/wine\", "
           "\"name\": \"Wine Default\", \"type\": \"wine\"},\n    \"winePrefix\": "
           "\"{home}/Games/Heroic/Prefixes/Zorvanith\",\n    \"autoInstallDxvk\": true\n  },\n"
           "  \"version\": \"v0\",\n  \"explicit\": true\n}\n"},
          {".config/heroic/GamesConfig/Proton.json",
           "{\"Proton\": {\"winePrefix\": \"~/Games/Heroic/Prefixes/Proton\"}, \"version\": "
           "\"v0.1\", \"explicit\": false}"},
          {".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/Flat.json",
           "{\"Flat\": {\"winePrefix\": \"{home}/Games/Heroic/Prefixes/Fl\\u0061t\"}}"}},
         {{"Games/Heroic/Prefixes/Proton/pfx", "Heroic"},
          {"Games/Heroic/Prefixes/Zorvanith", "Heroic"},
          {"Games/Heroic/Prefixes/Flat", "Heroic"},
          {"Games/Heroic/Prefixes/default", "Heroic"}}},
        {"one prefix named by several managers and paths counts once, as the first found",
         {".wine/drive_c/", "Games/zorvanith -> {home}/.wine"},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         {{".wine", "Wine's default"}}},
        {"a prefix without its C:: a dangling c: link, no drive_c, a file for a drive",
         {"Games/zorvanith/dosdevices/c: -> ../nowhere", "Games/zorvanith/drive_c/",
          ".local/share/wineprefixes/empty/", ".local/share/wineprefixes/file/drive_c"},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         {}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to any failure below, which would otherwise show just the
        // loop's line.
        SCOPED_TRACE(c.what);
        const std::string home = makeHome(c.entries, c.records);
        EXPECT_EQ(found(home), c.prefixes);
    }
}

// A record that is malformed, too large or not a file is passed over, and the others are read.
TEST_F(WinePrefixes, ABadRecordIsPassedOver) {
    // The padding is 2 << 20, or 2,097,152 characters, behind a "#", so the record is still
    // well-formed YAML. The prefix line comes before it and names a folder with a drive_c, so
    // reading just the beginning of the record would wrongly add x.
    const std::string big = "game:\n  prefix: {home}/x\n# " + std::string(2 << 20, 'x') + "\n";
    struct Case {
        const char* what;
        Record record;
    };
    // The binary text is given with its length because it begins with a NUL, which would otherwise
    // end it at once. The 100,000 brackets are balanced, so depth is the sole reason to refuse
    // them, and refusing must not exhaust the stack. "\q" is no escape that JSON defines.
    const Case cases[] = {
        {"binary", {".config/lutris/games/a.yml", std::string("\0\xff\xfe game:\n\x01", 9)}},
        {"a quote that does not close",
         {".config/lutris/games/a.yml", "game:\n  prefix: '{home}/x\n"}},
        {"larger than any record", {".config/lutris/games/a.yml", big}},
        {"KeyValues not closed",
         {".local/share/Steam/steamapps/libraryfolders.vdf",
          "\"libraryfolders\" { \"0\" { \"path\" \"{home}/x\" }"}},
        {"KeyValues closed once too often",
         {".local/share/Steam/steamapps/libraryfolders.vdf", "\"a\" { } }"}},
        {"JSON cut short",
         {".config/heroic/GamesConfig/a.json", "{\"a\": {\"winePrefix\": \"{home}/x\""}},
        {"JSON nested too deep",
         {".config/heroic/GamesConfig/a.json",
          std::string(100000, '[') + std::string(100000, ']')}},
        {"a bad escape in JSON",
         {".config/heroic/GamesConfig/a.json", "{\"a\": {\"winePrefix\": \"\\q\"}}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folder x has a drive_c, so a Lutris or Heroic record used in part would add it to the
        // result. The folder dir.yml has the name of a record but cannot be read as one, and is
        // there in each case beside the bad record. good.yml is the record that must still be
        // read.
        const std::string home =
            makeHome({"x/drive_c/", "Games/zorvanith/drive_c/",
                      ".local/share/Steam/steamapps/compatdata/", ".config/lutris/games/dir.yml/"},
                     {c.record, {".config/lutris/games/good.yml", kLutrisGame}});
        // The same for each case: the good record's prefix and no other, whichever manager the bad
        // record belongs to.
        std::vector<std::pair<std::string, std::string>> expected{{"Games/zorvanith", "Lutris"}};
        EXPECT_EQ(found(home), expected);
    }
}

// Each edition's prefix is the one whose C: holds its folder (found as Wine finds names); the
// dialog opens in the free edition's, and the transfer file goes to the paid edition's. Where
// several hold one, none is chosen and the user is told how to choose; where none does, the
// default prefix, as before; with WINEPREFIX set, that prefix, and nothing is said.
TEST_F(WinePrefixes, EachEditionInThePrefixThatHoldsIt) {
    using testsupport::kDataBelowC;
    using testsupport::kTransferFolderBelowC;
    // The closing slash makes these folders when they are used as entries. The case with a file of
    // the paid edition's name therefore spells the path out without it.
    const std::string paid = "drive_c/" + kTransferFolderBelowC + "/";
    const std::string free = "drive_c/" + kDataBelowC + "/";
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        std::vector<Record> records;
        const char* winePrefix;  // below the home folder; nullptr: unset
        std::string paidPrefix;  // where the transfer file goes; empty: several, nothing chosen
        std::string freePrefix;  // where the dialog opens
        // When this is not empty it decides which checks run: the two prefixes above are then not
        // read.
        std::vector<std::string> several;  // the prefixes listed, below the home folder
    };
    // The default is expected even where no .wine was laid out, so it is a path worked out rather
    // than a folder found. With two Steam prefixes holding the free edition, the paid one is in
    // .wine alone, yet nothing is chosen for either: doubt about one edition holds back both. The
    // list then names the two Steam prefixes and not .wine.
    const Case cases[] = {
        {"both in one Lutris prefix",
         {"Games/zorvanith/" + paid, "Games/zorvanith/" + free, ".wine/drive_c/"},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         nullptr,
         "Games/zorvanith",
         "Games/zorvanith",
         {}},
        {"in two prefixes of two managers, the names in other cases",
         {".local/share/bottles/bottles/Paid/drive_c/" + testsupport::upper(kTransferFolderBelowC) +
              "/",
          ".local/share/wineprefixes/free/drive_c/" + testsupport::lower(kDataBelowC) + "/"},
         {},
         nullptr,
         ".local/share/bottles/bottles/Paid",
         ".local/share/wineprefixes/free",
         {}},
        {"neither anywhere: the default prefix",
         {"Games/zorvanith/drive_c/"},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         nullptr,
         ".wine",
         ".wine",
         {}},
        {"a file, not a folder, of the paid edition's name",
         {"Games/zorvanith/drive_c/" + kTransferFolderBelowC, "Games/zorvanith/" + free},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         nullptr,
         ".wine",
         "Games/zorvanith",
         {}},
        // ~/.wine holds a folder of the paid edition's name too: which of the two the paid
        // edition reads cannot be told from the folders, and writing to either could be the
        // wrong one without a word. So nothing is chosen, and both are named.
        {"a decoy in ~/.wine beside the paid edition in a Lutris prefix",
         {".wine/" + paid, "Games/zorvanith/" + paid, "Games/zorvanith/" + free},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         nullptr,
         "",
         "",
         {".wine", "Games/zorvanith"}},
        {"two Steam games' prefixes hold the free edition",
         {".local/share/Steam/steamapps/compatdata/1/pfx/" + free,
          ".local/share/Steam/steamapps/compatdata/2/pfx/" + free, ".wine/" + paid},
         {},
         nullptr,
         "",
         "",
         {".local/share/Steam/steamapps/compatdata/1/pfx",
          ".local/share/Steam/steamapps/compatdata/2/pfx"}},
        {"WINEPREFIX set: that prefix, whatever the managers hold",
         {"Games/zorvanith/" + paid, "Games/zorvanith/" + free, "mine/drive_c/"},
         {{".config/lutris/games/zorvanith-1.yml", kLutrisGame}},
         "mine",
         "mine",
         "mine",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before findEditions, which is given no folder and so depends on the HOME set
        // here.
        const std::string home = makeHome(c.entries, c.records);
        // Set or unset on each turn, since the environment outlives a case. The value is a full
        // path, as Wine does not accept a relative WINEPREFIX.
        if (c.winePrefix != nullptr) {
            ::setenv("WINEPREFIX", (home + "/" + c.winePrefix).c_str(), 1);
        } else {
            ::unsetenv("WINEPREFIX");
        }
        // Called before nativePath, which is given no prefix: the paths below must follow what
        // this call found for the present home folder.
        const paths::EditionsFound editions = paths::findEditions();
        const auto transfer = paths::nativePath(facts::kTransferFile);
        const auto data = paths::nativePath(facts::kDataFolder);
        if (!c.several.empty()) {
            EXPECT_TRUE(editions.said.empty());
            for (const std::string& prefix : c.several) {
                // The four spaces before the path and the " (" after it make the match cover a
                // whole listed path, so .wine is not satisfied by a longer path that merely begins
                // with it.
                EXPECT_NE(editions.several.find("    " + home + "/" + prefix + " ("),
                          std::string::npos)
                    << editions.several;
            }
            EXPECT_NE(editions.several.find(facts::kPrefixesChoose), std::string::npos);
            // Nothing is chosen: the paths are where they were, in the default prefix.
            EXPECT_EQ(transfer.rfind(home + "/.wine/drive_c/", 0), 0u) << transfer;
            // The checks below need a chosen prefix. With the empty ones of these cases they would
            // look for the home folder followed by "//drive_c/".
            continue;
        }
        EXPECT_EQ(editions.several, "");
        // Ending in "/drive_c/" makes the prefix match as a whole folder name. For WINEPREFIX
        // "mine" the path must begin with the home folder and then /mine/drive_c/.
        EXPECT_EQ(transfer.rfind(home + "/" + c.paidPrefix + "/drive_c/", 0), 0u) << transfer;
        EXPECT_EQ(data.rfind(home + "/" + c.freePrefix + "/drive_c/", 0), 0u) << data;
        // No case lays out novak.txt, so a missing last name must leave the folder before it
        // intact. In the case with other spellings the data folder is in small letters on disk,
        // and `data` must already be spelled so that looking it up does not change it.
        EXPECT_EQ(paths::foundPath(data + "/novak.txt").rfind(data, 0), 0u);
        if (c.winePrefix != nullptr) {
            EXPECT_TRUE(editions.said.empty());
            continue;
        }
        // One line for each edition, naming the prefix it is in.
        ASSERT_EQ(editions.said.size(), 2u);
        // The paid edition's line comes first and the free edition's second. The count was
        // asserted rather than expected, so a wrong one ends the test before either is indexed.
        // Both lines are also required where an edition falls back to .wine.
        EXPECT_NE(editions.said[0].find(home + "/" + c.paidPrefix), std::string::npos)
            << editions.said[0];
        EXPECT_NE(editions.said[1].find(home + "/" + c.freePrefix), std::string::npos)
            << editions.said[1];
    }
    ::unsetenv("WINEPREFIX");
    // Run for its effect, with the result dropped: the last case chose "mine" through WINEPREFIX,
    // and with that unset the choice is made afresh, so that it does not carry over to later tests
    // in the same process.
    paths::findEditions();
}

}  // namespace
