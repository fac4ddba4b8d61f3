// BEZDIAKR against the rule table, worked examples, and the literal scan on random input.
#include "bezdiakr.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/literal_scan.h"

using conversion::BEZDIAKR;

namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Every rule, written as the letters themselves (independently of the byte table).
struct Letter {
    const char* letter;
    const char* becomes;
};
const Letter kLetters[] = {
    {"á", "a"}, {"Á", "A"}, {"ä", "a"},  {"Ä", "A"},  {"å", "a"},  {"Å", "A"},  {"č", "c"},
    {"Č", "C"}, {"ď", "d"}, {"Ď", "D"},  {"é", "e"},  {"É", "E"},  {"ë", "e"},  {"Ë", "E"},
    {"ě", "e"}, {"Ě", "E"}, {"í", "i"},  {"Í", "I"},  {"ň", "n"},  {"Ň", "N"},  {"ó", "o"},
    {"Ó", "O"}, {"ö", "o"}, {"Ö", "O"},  {"ř", "r"},  {"Ř", "R"},  {"š", "s"},  {"Š", "S"},
    {"ť", "t"}, {"Ť", "T"}, {"ú", "u"},  {"Ú", "U"},  {"ů", "u"},  {"Ů", "Ů"},  {"ü", "u"},
    {"Ü", "U"}, {"ý", "y"}, {"Ý", "Ý"},  {"ž", "z"},  {"Ž", "Z"},

    {"А", "A"}, {"а", "a"}, {"Б", "B"},  {"б", "b"},  {"В", "V"},  {"в", "v"},  {"Г", "G"},
    {"г", "g"}, {"Д", "D"}, {"д", "d"},  {"Е", "Je"}, {"е", "je"}, {"Ё", "Jo"}, {"ё", "jo"},
    {"Ж", "Z"}, {"ж", "z"}, {"З", "Z"},  {"з", "z"},  {"И", "I"},  {"и", "i"},  {"Й", "J"},
    {"й", "j"}, {"К", "K"}, {"к", "k"},  {"Л", "L"},  {"л", "l"},  {"М", "M"},  {"м", "m"},
    {"Н", "N"}, {"н", "n"}, {"О", "O"},  {"о", "o"},  {"П", "P"},  {"п", "p"},  {"Р", "R"},
    {"р", "r"}, {"С", "S"}, {"с", "s"},  {"Т", "T"},  {"т", "t"},  {"У", "U"},  {"у", "u"},
    {"Ф", "F"}, {"ф", "f"}, {"Х", "Ch"}, {"х", "ch"}, {"Ц", "C"},  {"ц", "c"},  {"Ч", "C"},
    {"ч", "c"}, {"Ш", "S"}, {"ш", "s"},  {"Щ", "Sc"}, {"щ", "sc"}, {"Ы", "Y"},  {"ы", "y"},
    {"Э", "E"}, {"э", "e"}, {"Ю", "Ju"}, {"ю", "ju"}, {"Я", "Ja"}, {"я", "ja"},

    {"Ъ", ""},  {"ъ", ""},  {"Ь", ""},   {"ь", ""},
};

TEST(Bezdiakr, EveryLetterOfTheTable) {
    for (const Letter& l : kLetters) {
        const std::string letter = l.letter;
        ASSERT_EQ(letter.size(), 2u) << letter;
        EXPECT_EQ(BEZDIAKR("<" + letter + ">"), std::string("<") + l.becomes + ">") << letter;
        EXPECT_EQ(BEZDIAKR(letter), l.becomes) << letter;
    }
}

TEST(Bezdiakr, WorkedExamples) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain ASCII, 0-9 ~!", "plain ASCII, 0-9 ~!"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"€ \xF0\x9F\x98\x80", "€ \xF0\x9F\x98\x80"},
        {"Žluťoučký kůň", "Zlutoucky kun"},
        {"ä ë ö ü å", "a e o u a"},
        {"Ä Ë Ö Ü Å", "A E O U A"},
        {"Ý ý", "Ý y"},
        {"Ů ů", "Ů u"},
        {"è ß Ł ô ą ľ \xC2\xA0", "è ß Ł ô ą ľ \xC2\xA0"},
        {"Щука", "Scuka"},
        {"съезд", "sjezd"},
        {"Объём", "Objom"},
        {"Ёж", "Joz"},
        {"Цех", "Cjech"},
        {"эхо", "echo"},
        {"ель", "jel"},
        {"конь", "kon"},
        {"ЩУКА", "ScUKA"},
        {"СЪЕЗД", "SJeZD"},
        {"ЮЛА", "JuLA"},
        {"ъ", ""},
        {"Ъь", ""},
        {"aъ", "a"},
        {"ъa", "a"},
        {"ьььььa", "a"},
        // A lead byte at the end, or without a matching second byte, stays.
        {"abc\xC3", "abc\xC3"},
        {"\xC3", "\xC3"},
        {"\xC3"
         "A",
         "\xC3"
         "A"},
        {"\xC3\xC3\xA9",
         "\xC3"
         "e"},
        {"\xC5\xC5\xA1",
         "\xC5"
         "s"},
        {std::string("\xC3\0\xA9", 3), std::string("\xC3\0\xA9", 3)},
        // A removed sign joins the bytes around it into a new pair.
        {"\xC3\xD1\x8A\xA9", "e"},
        {"\xD0\xD1\x8A\xB0", "a"},
        {"\xD1\x8A\xA9", "\xA9"},
        {"x\xD1\xD1\x8A\x8A"
         "y",
         "xy"},
        {"\xD1\xD0\xD1\x8C\xAC\x8A", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(BEZDIAKR(c.in)), hex(c.out)) << "input " << hex(c.in);
        EXPECT_EQ(hex(testsupport::literalScan(c.in)), hex(c.out)) << "oracle, input " << hex(c.in);
    }
}

// Random byte strings drawn from the pieces that make rules interact: lead bytes,
// continuation bytes, whole letters and signs, ASCII, and anything at all.
std::string randomLine(std::mt19937& rng) {
    static const std::string pieces[] = {
        "\xC3", "\xC4", "\xC5", "\xD0", "\xD1", "\xA9", "\x8A", "\x8C", "\xAC",
        "\xAA", "\xB0", "\x80", "\xBF", "ь",    "ъ",    "Ъ",    "Ь",    "č",
        "Щ",    "ю",    "Ý",    "a",    " ",    "C",    "\xC2", "\xE2",
    };
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces));
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::string line;
    for (int n = length(rng); n > 0; --n) {
        const std::size_t p = piece(rng);
        if (p == std::size(pieces)) {
            line += static_cast<char>(anyByte(rng));
        } else {
            line += pieces[p];
        }
    }
    return line;
}

TEST(Bezdiakr, MatchesLiteralScanIsIdempotentAndKeepsItsArgument) {
    std::mt19937 rng(20261215);
    for (int i = 0; i < 300000; ++i) {
        const std::string line = randomLine(rng);
        std::string argument = line;
        const std::string result = BEZDIAKR(argument);
        ASSERT_EQ(argument, line) << "argument changed: " << hex(line);
        ASSERT_EQ(hex(result), hex(testsupport::literalScan(line))) << "input " << hex(line);
        ASSERT_EQ(hex(BEZDIAKR(result)), hex(result)) << "not idempotent on " << hex(line);
    }
}

// Plain ASCII before the first letter is passed over in blocks of 16 bytes, the last block
// moved back to end at the string's end: a letter just inside or outside each block, at each
// length around the block sizes, is still found and changed, and a string without one comes
// back as it was.
TEST(Bezdiakr, FirstLetterAfterPlainAsciiAtEveryBlockBoundary) {
    const std::size_t lengths[] = {1,  2,  15, 16, 17,  31,  32,  33,  63,  64,  65,  79,
                                   80, 81, 95, 96, 127, 128, 129, 255, 256, 257, 300, 1000};
    for (const std::size_t length : lengths) {
        const std::string plain(length, 'x');
        EXPECT_EQ(BEZDIAKR(plain), plain) << length;
        for (std::size_t at = 0; at + 1 < length; ++at) {
            std::string line = plain;
            line.replace(at, 2, "č");  // two bytes, C4 8D, in place of two x
            std::string expected = plain;
            expected.replace(at, 2, "c");
            ASSERT_EQ(BEZDIAKR(line), expected) << "length " << length << ", letter at " << at;
            std::string lone = plain;
            lone[at] = '\xC4';  // a lead byte alone: found, and kept
            ASSERT_EQ(BEZDIAKR(lone), lone) << "length " << length << ", lead at " << at;
        }
    }
}

TEST(Bezdiakr, LongRunsOfSignsAndLetters) {
    std::string signs;
    for (int i = 0; i < 100000; ++i) signs += "ь";
    EXPECT_EQ(BEZDIAKR(signs), "");
    EXPECT_EQ(BEZDIAKR("\xC3" + signs + "\xA9"), "e");

    std::string prose, expected;
    for (int i = 0; i < 5000; ++i) {
        prose += "Příliš žluťoučký kůň úpěl ďábelské ódy. Съешь же ещё этих булок. ";
        expected += "Prilis zlutoucky kun upel dabelske ody. Sjes zje jescjo etich bulok. ";
    }
    EXPECT_EQ(BEZDIAKR(prose), expected);
}

}  // namespace
