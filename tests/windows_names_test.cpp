// Names as Windows programs see them: decoded as Wine decodes names on a Linux file system,
// compared ignoring case, and matched against a file type's pattern. Under Wine, the capitals
// are checked against Windows' own for every UTF-16 unit.
#include "windows_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>

// ntdll's capital of a UTF-16 unit, the one Windows compares file names by.
extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR unit);
#endif

namespace {

std::string units(const std::u16string& name) {
    std::string out;
    for (char16_t unit : name) {
        char text[8];
        std::snprintf(text, sizeof text, "%s%04X", out.empty() ? "" : " ", unsigned{unit});
        out += text;
    }
    return out;
}

// What Wine 8.0 listed for files of these names on a Linux file system (FindFirstFileW), in a
// UTF-8 locale.
TEST(WindowsNames, DecodedAsWineListsThem) {
    struct Case {
        const char* bytes;
        std::u16string name;
    };
    const Case cases[] = {
        {"Novak.txt", u"Novak.txt"},
        {"\xC4\x8D\xD0\xB6", u"\u010D\u0436"},          // č ж
        {"\xE0\xA0\x80\xED\x9F\xBF", u"\u0800\uD7FF"},  // the ends of three-byte forms
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},          // beyond the BMP: two units
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},          // U+10FFFF
        {"\xEF\xBF\xBE", u"\uFFFE"},                    // a noncharacter passes
        {"a\xFF.txt", u"a\uFFFD.txt"},                  // a byte no character begins with
        {"\x80\x80", u"\uFFFD\uFFFD"},                  // stray continuation bytes
        {"\xC0\x80", u"\uFFFD\uFFFD"},                  // C0 begins no character
        {"\xC2\x7F", u"\uFFFD\x7F"},                    // no continuation
        {"\xE2\x28\xA1", u"\uFFFD(\uFFFD"},             // the lead alone, then a stray
        {"\xE0\x80\x80", u"\uFFFD\uFFFD"},              // too long: lead and one byte
        {"\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD"},    // too long: lead and one byte
        {"\xED\xA0\x80", u"\uFFFD\uFFFD"},              // a surrogate: lead and one byte
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},    // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"t\xF0\x9F"
         "AB",
         u"t\uFFFDAB"},                 // lead and one byte, then ASCII
        {"e\xF0\x9F\x98", u"e\uFFFD"},  // cut short at the end
        {"p\xF0"
         "A",
         u"p\uFFFD"},  // cut short: takes the A with it
        {"z\xED\xA0", u"z\uFFFD"},
        {"y\xF5\x80", u"y\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units(paths::windowsName(c.bytes)), units(c.name)) << c.bytes;
    }
}

TEST(WindowsNames, CapitalsAsWindowsComparesThem) {
    struct Case {
        char16_t unit;
        char16_t capital;
    };
    const Case cases[] = {
        {u'a', u'A'},
        {u'z', u'Z'},
        {u'A', u'A'},
        {u'~', u'~'},
        {u'č', u'Č'},
        {u'ů', u'Ů'},
        {u'ý', u'Ý'},
        {u'ž', u'Ž'},
        {u'ж', u'Ж'},
        {u'ё', u'Ё'},
        {u'я', u'Я'},
        {u'ÿ', u'\u0178'},
        {u'ǆ', u'Ǆ'},
        {u'\u1F80', u'\u1F88'},
        {u'ｚ', u'Ｚ'},
        // No capital that turns back into the same letter: each keeps itself.
        {u'ß', u'ß'},
        {u'µ', u'µ'},
        {u'ı', u'ı'},
        {u'ſ', u'ſ'},
        {u'ς', u'ς'},
        {u'ǅ', u'ǅ'},
        {u'\xD83D', u'\xD83D'},
        {u'\uFFFD', u'\uFFFD'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units({paths::upcase(c.unit)}), units({c.capital})) << units({c.unit});
    }
}

TEST(WindowsNames, OneNameWhateverTheCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"NOVAK.TXT", "novak.txt", true},
        {"WooFqDaz9", "woofqdaz9", true},
        {"ČERNÝ.txt", "černý.TXT", true},
        {"ŮL", "ůl", true},
        {"ЖУК", "жук", true},
        {"Щука", "щУКА", true},
        {"novak.txt", "novak.txt ", false},
        {"novak", "novák", false},
        {"ǅ", "ǆ", false},  // ǆ's capital is Ǆ, and ǅ keeps itself
        {"ß", "SS", false},
        {"K", "\u212A", false},  // the Kelvin sign
        // Not UTF-8: what is not a character is U+FFFD, to the comparison as to Windows.
        {"a\xFF.txt", "A\xFE.TXT", true},
        {"a\xFF.txt", "A\xEF\xBF\xBD.TXT", true},
        {"NOV\xC1K.txt", "nov\xC3\xA1k.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::sameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(paths::sameName(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(WindowsNames, FileTypePatternIgnoresCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"novak.txt", "*.txt", true},
        {"NOVAK.TXT", "*.txt", true},
        {"a.Txt", "*.txt", true},
        {"ČERNÝ.TXT", "*.txt", true},
        {".txt", "*.txt", true},
        {"notes.csv", "*.txt", false},
        {"a.txt.bak", "*.txt", false},
        {"txt", "*.txt", false},
        {"a.txtx", "*.txt", false},
        {"", "*", true},
        {"x", "*", true},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"ač", "A?", true},
        {"abcbd", "a*bd", true},
        {"aXbYc", "a*b*c", true},
        {"aXbY", "a*b*c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::matchesPattern(c.name, c.pattern), c.matches)
            << c.name << " against " << c.pattern;
    }
}

#ifdef _WIN32
TEST(WindowsNames, CapitalsAreWindowsOwnForEveryUnit) {
    int differing = 0;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        const auto ours = paths::upcase(static_cast<char16_t>(unit));
        const auto windows = RtlUpcaseUnicodeChar(static_cast<WCHAR>(unit));
        if (ours != windows && ++differing <= 20) {
            ADD_FAILURE() << "U+" << units({static_cast<char16_t>(unit)}) << ": ours "
                          << units({ours}) << ", Windows' " << units({windows});
        }
    }
    EXPECT_EQ(differing, 0);
}
#endif

}  // namespace
