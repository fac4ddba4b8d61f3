// ConvertSourceFile and WriteBlankTransferFile on real files: the line rules, the state
// kept between runs, and the failures the file system gives.
#include "record_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/conversion_fixture.h"
#include "support/run_error_assert.h"

namespace conversion {
namespace {

using testsupport::ConversionTest;
using testsupport::joinLines;
using testsupport::readBytes;
using testsupport::transferBytes;
using testsupport::utf8;
using testsupport::writeBytes;

const std::vector<std::string> kCzech = {
    "Jiří Novák",
    "Česká Lípa",
    "12.03.2024",
    "Třída Míru 12",
    "Žďár nad Sázavou",
    "Úvaly",
    "Ďáblice",
    "čeština zůstává",
    "ř",
    "poznámka",
    "Ž",
    "12",
    "ABC",
};
const std::vector<std::string> kCzechConverted = {
    "Jiri Novak",
    "Ceska Lipa",
    "12.03.2024",
    "Trida Miru 12",
    "Zdar nad Sazavou",
    "Uvaly",
    "Dablice",
    "čeština zůstává",
    "ř",
    "poznámka",
    "Ž",
    "12",
    "ABC",
};

// Works on its own copy, so the shared base records stay unchanged and calls can be nested, the
// innermost applied first. The number counts from 1, as the case names do, and must not be 0.
std::vector<std::string> with(std::vector<std::string> lines, std::size_t number,
                              const std::string& text) {
    // Growing first keeps the index valid; lines added on the way are empty.
    if (lines.size() < number) lines.resize(number);
    lines[number - 1] = text;
    return lines;
}

// One arrangement: source holds the lines without their ends, converted the lines expected in the
// transfer file, and name is printed when the two disagree.
struct RecordCase {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> converted;
};

// The cases run one after another with no release of the module state between them, so a result
// that leaned on an earlier record would show here too.
TEST_F(ConversionTest, RecordsConvertLineByLine) {
    // Each of the 300 letters takes two bytes in UTF-8 and becomes one, so 600 bytes of source
    // shrink to 300.
    const std::string longCzech = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "č";
        return s;
    }();
    const std::vector<RecordCase> cases = {
        {"Czech, line 2 begins with the byte that ends line 13: no marker", kCzech,
         kCzechConverted},
        {"Czech, upper and lower case differ: marker", with(kCzech, 13, "abc"),
         with(with(kCzechConverted, 13, "abc"), 10, ")c poznámka")},
        {"Russian",
         {"Иван Петров", "Москва", "01.02.2023", "ул. Мира, д. 12", "Съезд", "Объём", "Щука",
          "привет", "", "заметка", "a", "b", "ещё"},
         {"Ivan Pjetrov", "Moskva", "01.02.2023", "ul. Mira, d. 12", "Sjezd", "Objom", "Scuka",
          "привет", "", ")\x91 заметка", "a", "b", "ещё"}},
        {"line 13 ends in ř: only its last byte counts", with(with(kCzech, 2, "Praha"), 13, "Petř"),
         with(with(with(kCzechConverted, 2, "Praha"), 13, "Petř"), 10, ")\x99 poznámka")},
        {"line 10 beginning with ')' is kept", with(kCzech, 10, ")already"),
         with(kCzechConverted, 10, ")already")},
        {"line 10 that is a single ')'", with(with(kCzech, 10, ")"), 13, "x"),
         with(with(kCzechConverted, 10, ")"), 13, "x")},
        {"byte-order mark: first one in line 1 dropped, every other kept",
         {"\xEF\xBB\xBFŠárka\xEF\xBB\xBF", "\xEF\xBB\xBFX", "\xEF\xBB\xBF", "", "", "", "", "", "",
          "n", "", "", "Z\xEF"},
         {"Sarka\xEF\xBB\xBF", "\xEF\xBB\xBFX", "\xEF\xBB\xBF", "", "", "", "", "", "", "n", "", "",
          "Z\xEF"}},
        {"byte-order mark made whole by the transliteration is dropped",
         with(kCzech, 1, "\xEF\xD1\x8C\xBB\xBFx"), with(kCzechConverted, 1, "x")},
        {"line 2 that the transliteration empties: the marker all the same",
         with(with(kCzech, 2, "ъЬ"), 13, "abc"),
         with(with(with(kCzechConverted, 2, ""), 13, "abc"), 10, ")c poznámka")},
        {"Ctrl-Z in line 11 ends it and empties lines 12 and 13",
         with(with(kCzech, 10, ")x"), 11,
              "ab\x1A"
              "cd"),
         with(with(with(with(kCzechConverted, 10, ")x"), 11, "ab"), 12, ""), 13, "")},
        {"lines after 13 are not copied",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", ")10", "11", "12", "13", "14", "15", "16"},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", ")10", "11", "12", "13"}},
        {"fewer than 10 lines: empty line 10 gets the marker",
         {"A", "Bob", "c"},
         {"A", "Bob", "c", "", "", "", "", "", "", ") ", "", "", ""}},
        {"empty file: empty line 2 and empty line 13 are equal", {}, std::vector<std::string>(13)},
        {"long lines, line 13 longer than 65535 bytes",
         with(with(with(with(kCzech, 1, longCzech), 9, std::string(70000, 'n')), 2, "Q"), 13,
              std::string(70000, 'q')),
         with(with(with(with(with(kCzechConverted, 1, std::string(300, 'c')), 9,
                             std::string(70000, 'n')),
                        2, "Q"),
                   13, std::string(70000, 'q')),
              10, ")q poznámka")},
    };
    for (const RecordCase& c : cases) {
        EXPECT_EQ(convert(joinLines(c.source, "\r\n")), transferBytes(c.converted)) << c.name;
    }
}

TEST_F(ConversionTest, LineEndsOfTheSourceDoNotMatter) {
    const std::string expected =
        transferBytes(with(with(kCzechConverted, 13, "abc"), 10, ")c poznámka"));
    const auto source = with(kCzech, 13, "abc");
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        EXPECT_EQ(convert(joinLines(source, end)), expected) << "line end " << end.size();
        std::string unterminated = joinLines(source, end);
        unterminated.resize(unterminated.size() - end.size());
        EXPECT_EQ(convert(unterminated), expected) << "no final line end";
    }
}

TEST_F(ConversionTest, StateIsKeptFromOneRunToTheNext) {
    convert(joinLines(with(kCzech, 13, "abc"), "\n"));
    EXPECT_EQ(DATUMCELK, ")c poznámka");
    EXPECT_EQ(DATUMCELK1, "Ž");
    EXPECT_EQ(DATUMCELK2, "12");
    EXPECT_EQ(DATUMCELK3, "abc");
    EXPECT_EQ(PRVNI, "C");
    EXPECT_EQ(POSLEDNI, "c");
    EXPECT_EQ(I, 3u);

    // Line 10 begins with ")": the rule stops at once, PRVNI keeps the whole line 2
    // transliterated twice, I and POSLEDNI keep what the earlier run left.
    convert(joinLines(with(with(with(kCzech, 2, "Žába"), 10, ")x"), 13, "zzzzz"), "\n"));
    EXPECT_EQ(PRVNI, "Zaba");
    EXPECT_EQ(POSLEDNI, "c");
    EXPECT_EQ(I, 3u);
    EXPECT_EQ(DATUMCELK, ")x");

    ReleaseModuleState();
    for (const std::string* s :
         {&PRVNI, &POSLEDNI, &DATUMCELK, &DATUMCELK1, &DATUMCELK2, &DATUMCELK3}) {
        EXPECT_EQ(*s, "");
    }
    EXPECT_FALSE(SOUBORREAD.isOpen());
    EXPECT_FALSE(SOUBORWRITE.isOpen());
}

TEST_F(ConversionTest, BlankTransferFileIsExactly48Bytes) {
    // Nineteen lines, empty but for the third: 2 + 2 + 12 bytes for the first three, then 16 line
    // ends of 2 bytes, 48 in all.
    const std::string blank =
        "\r\n\r\n88.88.8888\r\n" + joinLines(std::vector<std::string>(16), "\r\n");
    ASSERT_EQ(blank.size(), 48u);
    // The 1000 bytes are longer than the blank record, so a file written over without being cut
    // short would keep a tail of z.
    for (const std::string& before : {std::string(), std::string(1000, 'z')}) {
        if (!before.empty()) writeBytes(transfer, before);
        WriteBlankTransferFile();
        EXPECT_EQ(readBytes(transfer), blank);
    }
}

TEST_F(ConversionTest, SourcePathWithLettersOutsideAscii) {
    // The folder has to exist before the record is written into it; the accented letters then
    // stand in both the folder's and the file's name.
    std::filesystem::create_directory(dir / testsupport::fromUtf8("Zákazníci"));
    EXPECT_EQ(convert(joinLines(kCzech, "\n"), "Zákazníci/Jiří Černý.txt"),
              transferBytes(kCzechConverted));
}

TEST_F(ConversionTest, MissingSourceLeavesTransferFileUntouched) {
    writeBytes(transfer, "old content");
    // A missing name in an existing folder gives 2; a missing folder on the way gives 3.
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "abc.txt")), 2, "File not found");
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "nofolder" / "abc.txt")), 3, "Invalid filename");
    // Holds only if the source is found to be missing before anything is done to the transfer
    // file.
    EXPECT_EQ(readBytes(transfer), "old content");
    EXPECT_FALSE(SOUBORREAD.isOpen());
}

TEST_F(ConversionTest, FolderAsSourceIsAccessDenied) {
    writeBytes(transfer, "old content");
    // The test does not make this folder itself, so it must be there from the fixture; were it
    // missing, the error would be 2, not 5.
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "WooFqDaz9")), 5, "Access denied");
    EXPECT_EQ(readBytes(transfer), "old content");
}

TEST_F(ConversionTest, MissingTransferFolderCreatesNoFile) {
    const auto absent = dir / "absent" / "DatZData.txt";
    setTransferFilePath(utf8(absent));
    // The record is a good one, so the error can come only from the transfer path.
    writeBytes(dir / "record.txt", joinLines(kCzech, "\n"));
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(dir / "record.txt")), 3, "Invalid filename");
    EXPECT_RUN_ERROR(WriteBlankTransferFile(), 3, "Invalid filename");
    EXPECT_FALSE(std::filesystem::exists(absent));
    // A failure on the transfer side must not leave the source open either.
    EXPECT_FALSE(SOUBORREAD.isOpen());
}

TEST_F(ConversionTest, TransferFilePickedAsSourceIsAccessDenied) {
    writeBytes(transfer, joinLines(kCzech, "\r\n"));
    EXPECT_RUN_ERROR(ConvertSourceFile(utf8(transfer)), 5, "Access denied");
    // The refusal has to come before the file is emptied, since here the output would destroy its
    // own input.
    EXPECT_EQ(readBytes(transfer), joinLines(kCzech, "\r\n"));
    // No handle outlives the failed run: the next one works.
    WriteBlankTransferFile();
    EXPECT_EQ(readBytes(transfer).size(), 48u);
}

// A second TextFile in the same process plays the other holder. It stays open until the conversion
// has been tried, as closing it sooner would end the conflict under test.
TEST_F(ConversionTest, SharingTermsBetweenOpenFiles) {
    writeBytes(dir / "record.txt", joinLines(kCzech, "\n"));
    const std::string source = utf8(dir / "record.txt");

    // Another holder writing the transfer file keeps every run out, and keeps its content,
    // whether the file was there before or not.
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "a transfer file there" : "none there");
        // The second pass finds the file the first one left, so it is given known content again.
        if (there) writeBytes(transfer, "earlier");
        TextFile other;
        other.bind(utf8(transfer));
        other.openForOutput();
        EXPECT_RUN_ERROR(WriteBlankTransferFile(), 5, "Access denied");
        EXPECT_RUN_ERROR(ConvertSourceFile(source), 5, "Access denied");
        EXPECT_FALSE(SOUBORREAD.isOpen());
        // Readers are not kept out, and read the earlier file until the new one is whole.
        other.writeLine(std::string(300, 'r'));
        EXPECT_EQ(readBytes(transfer), there ? "earlier" : "");
        other.close();
        // Closing is what puts the new content under the file's name: the 300 letters and their
        // line end replace what readers saw until then.
        EXPECT_EQ(readBytes(transfer), std::string(300, 'r') + "\r\n");
    }

    // Another writer of the source keeps the conversion out.
    {
        // A separate name, because opening for output replaces the content, and record.txt is
        // still needed whole for the last block.
        writeBytes(dir / "record.txt.new", "earlier");
        TextFile other;
        other.bind(source + ".new");
        other.openForOutput();
        EXPECT_RUN_ERROR(ConvertSourceFile(source + ".new"), 5, "Access denied");
        other.close();
    }

    // Another reader of the source does not.
    {
        TextFile other;
        other.bind(source);
        other.openForInput();
        ConvertSourceFile(source);
        EXPECT_EQ(readBytes(transfer), transferBytes(kCzechConverted));
        other.close();
    }
}

}  // namespace
}  // namespace conversion
