// TextFile on real files: how lines are cut from the bytes of a file, and long paths.
#include "text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_error_assert.h"

using conversion::TextFile;
using testsupport::TempDir;

namespace {

std::string x(std::size_t n) { return std::string(n, 'x'); }

// One file content and the lines it must yield; bytes is a std::string so that a case can hold a
// NUL.
struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // then two more lines read, both empty
};

TEST(TextFileReading, LinesFromBytes) {
    // The long cases put line ends around byte 256: with 255 x's before CR LF, the CR is byte 256
    // and the LF byte 257, yet the pair must count as one line end, with no empty line before "y".
    // The literals are split after \x1A because the hex escape would otherwise take in the "c" or
    // "abc" that follows.
    const std::vector<LineCase> cases = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"no final line end", "a\nlast", {"a", "last"}},
        {"empty file", "", {}},
        {"only line ends", "\n\r\n\r", {"", "", ""}},
        {"Ctrl-Z ends the line and every later one",
         "a\nb\x1A"
         "c\nd\n",
         {"a", "b", "", ""}},
        {"Ctrl-Z first",
         "\x1A"
         "abc",
         {"", ""}},
        {"NUL and other control bytes belong to the line",
         std::string("a\0b\t\x1B\x7F\n", 7),
         {std::string("a\0b\t\x1B\x7F", 6)}},
        {"255 bytes", x(255) + "\ny", {x(255), "y"}},
        {"256 bytes", x(256) + "\ny", {x(256), "y"}},
        {"257 bytes", x(257) + "\r\ny", {x(257), "y"}},
        {"100000 bytes", x(100000) + "\r\n" + x(3), {x(100000), x(3)}},
        {"CR as byte 256, LF as byte 257", x(255) + "\r\ny", {x(255), "y"}},
        {"CR as byte 256, no LF after it", x(255) + "\ry", {x(255), "y"}},
        {"CR as the last byte of a full load", x(255) + "\r", {x(255)}},
        {"LF as byte 256, CR as byte 257", x(255) + "\n\ry", {x(255), "", "y"}},
    };
    TempDir dir;
    for (const LineCase& c : cases) {
        const auto path = dir / "source.txt";
        testsupport::writeBytes(path, c.bytes);
        TextFile file;
        file.bind(testsupport::utf8(path));
        file.openForInput();
        // Starts non-empty so that a read which leaves its argument untouched fails, as in the
        // empty file, where the first read must already clear it.
        std::string line = "stale";
        for (const std::string& expected : c.lines) {
            file.readLine(line);
            EXPECT_EQ(line, expected) << c.name;
        }
        // Reading past the end raises no error and keeps giving empty lines, hence two reads.
        for (int past = 0; past < 2; ++past) {
            file.readLine(line);
            EXPECT_EQ(line, "") << c.name << ": past the last line";
        }
        file.close();
    }
}

TEST(TextFileReading, WholePathIsUsedHoweverLong) {
    // Far more than 255 bytes of UTF-8, and more than 260 characters (MAX_PATH on Windows).
    TempDir dir;
    std::string folder, name;
    // Each letter is two bytes in UTF-8, so a folder name is 220 bytes, within the usual limit of
    // 255 for one name. The two folders, the 44-character file name and their separators make 266
    // characters even before the temporary folder's own path.
    for (int i = 0; i < 110; ++i) folder += "č";
    for (int i = 0; i < 40; ++i) name += "ř";
    const auto path = dir / testsupport::fromUtf8(folder) / testsupport::fromUtf8(folder) /
                      testsupport::fromUtf8(name + ".txt");
    std::filesystem::create_directories(path.parent_path());
    testsupport::writeBytes(path, "found\n");
    const std::string bytes = testsupport::utf8(path);
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
    // character.
    const auto characters =
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0xC0) != 0x80; });
    ASSERT_GT(characters, 260);

    TextFile file;
    file.bind(testsupport::utf8(path));
    file.openForInput();
    std::string line;
    file.readLine(line);
    EXPECT_EQ(line, "found");
    file.close();
}

TEST(TextFileReading, MisuseRaisesItsError) {
    TextFile file;
    std::string line;
    // Nothing is bound or opened yet, and close is refused with the same error as reading and
    // writing.
    EXPECT_RUN_ERROR(file.readLine(line), 103, "File not open");
    EXPECT_RUN_ERROR(file.writeLine("x"), 103, "File not open");
    EXPECT_RUN_ERROR(file.close(), 103, "File not open");

    TempDir dir;
    testsupport::writeBytes(dir / "in.txt", "x");
    file.bind(testsupport::utf8(dir / "in.txt"));
    file.openForInput();
    EXPECT_RUN_ERROR(file.writeLine("x"), 105, "File not open for output");
    // The refused write leaves the file open, so this close must succeed; the same object is then
    // bound to another path.
    file.close();
    file.bind(testsupport::utf8(dir / "out.txt"));
    file.openForOutput();
    EXPECT_RUN_ERROR(file.readLine(line), 104, "Unknown Run-Time error : 104");
    file.close();
}

}  // namespace
