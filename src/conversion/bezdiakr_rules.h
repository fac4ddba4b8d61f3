// The transliteration rule table: which two-byte UTF-8 letters become plain ASCII.
#pragma once

#include <array>

namespace conversion {

enum class RuleKind : unsigned char {
    none,       // the pair stays as it is
    single,     // the pair becomes one letter
    twoLetter,  // the pair is overwritten by two letters
    removal,    // the pair is deleted
};

struct Rule {
    unsigned char lead;
    unsigned char second;
    RuleKind kind;
    char first;  // replacement letter (single, twoLetter)
    char next;   // second replacement letter (twoLetter)
};

namespace rule_detail {
constexpr Rule one(unsigned lead, unsigned second, char letter) {
    return {static_cast<unsigned char>(lead), static_cast<unsigned char>(second), RuleKind::single,
            letter, 0};
}
constexpr Rule two(unsigned lead, unsigned second, char first, char next) {
    return {static_cast<unsigned char>(lead), static_cast<unsigned char>(second),
            RuleKind::twoLetter, first, next};
}
constexpr Rule drop(unsigned lead, unsigned second) {
    return {static_cast<unsigned char>(lead), static_cast<unsigned char>(second), RuleKind::removal,
            0, 0};
}
}  // namespace rule_detail

// All 104 rules. Capital Ů (C5 AE) and Ý (C3 9D) deliberately have none.
inline constexpr std::array<Rule, 104> kRules = [] {
    using namespace rule_detail;
    return std::array<Rule, 104>{{
        // Accented Latin letters: small, then capital.
        one(0xC3, 0xA1, 'a'), one(0xC3, 0x81, 'A'),  // á Á
        one(0xC3, 0xA4, 'a'), one(0xC3, 0x84, 'A'),  // ä Ä
        one(0xC3, 0xA5, 'a'), one(0xC3, 0x85, 'A'),  // å Å
        one(0xC4, 0x8D, 'c'), one(0xC4, 0x8C, 'C'),  // č Č
        one(0xC4, 0x8F, 'd'), one(0xC4, 0x8E, 'D'),  // ď Ď
        one(0xC3, 0xA9, 'e'), one(0xC3, 0x89, 'E'),  // é É
        one(0xC3, 0xAB, 'e'), one(0xC3, 0x8B, 'E'),  // ë Ë
        one(0xC4, 0x9B, 'e'), one(0xC4, 0x9A, 'E'),  // ě Ě
        one(0xC3, 0xAD, 'i'), one(0xC3, 0x8D, 'I'),  // í Í
        one(0xC5, 0x88, 'n'), one(0xC5, 0x87, 'N'),  // ň Ň
        one(0xC3, 0xB3, 'o'), one(0xC3, 0x93, 'O'),  // ó Ó
        one(0xC3, 0xB6, 'o'), one(0xC3, 0x96, 'O'),  // ö Ö
        one(0xC5, 0x99, 'r'), one(0xC5, 0x98, 'R'),  // ř Ř
        one(0xC5, 0xA1, 's'), one(0xC5, 0xA0, 'S'),  // š Š
        one(0xC5, 0xA5, 't'), one(0xC5, 0xA4, 'T'),  // ť Ť
        one(0xC3, 0xBA, 'u'), one(0xC3, 0x9A, 'U'),  // ú Ú
        one(0xC5, 0xAF, 'u'),                        // ů (Ů has no rule)
        one(0xC3, 0xBC, 'u'), one(0xC3, 0x9C, 'U'),  // ü Ü
        one(0xC3, 0xBD, 'y'),                        // ý (Ý has no rule)
        one(0xC5, 0xBE, 'z'), one(0xC5, 0xBD, 'Z'),  // ž Ž

        // Russian Cyrillic letters: capital, then small.
        one(0xD0, 0x90, 'A'), one(0xD0, 0xB0, 'a'),            // А а
        one(0xD0, 0x91, 'B'), one(0xD0, 0xB1, 'b'),            // Б б
        one(0xD0, 0x92, 'V'), one(0xD0, 0xB2, 'v'),            // В в
        one(0xD0, 0x93, 'G'), one(0xD0, 0xB3, 'g'),            // Г г
        one(0xD0, 0x94, 'D'), one(0xD0, 0xB4, 'd'),            // Д д
        two(0xD0, 0x95, 'J', 'e'), two(0xD0, 0xB5, 'j', 'e'),  // Е е
        two(0xD0, 0x81, 'J', 'o'), two(0xD1, 0x91, 'j', 'o'),  // Ё ё
        one(0xD0, 0x96, 'Z'), one(0xD0, 0xB6, 'z'),            // Ж ж
        one(0xD0, 0x97, 'Z'), one(0xD0, 0xB7, 'z'),            // З з
        one(0xD0, 0x98, 'I'), one(0xD0, 0xB8, 'i'),            // И и
        one(0xD0, 0x99, 'J'), one(0xD0, 0xB9, 'j'),            // Й й
        one(0xD0, 0x9A, 'K'), one(0xD0, 0xBA, 'k'),            // К к
        one(0xD0, 0x9B, 'L'), one(0xD0, 0xBB, 'l'),            // Л л
        one(0xD0, 0x9C, 'M'), one(0xD0, 0xBC, 'm'),            // М м
        one(0xD0, 0x9D, 'N'), one(0xD0, 0xBD, 'n'),            // Н н
        one(0xD0, 0x9E, 'O'), one(0xD0, 0xBE, 'o'),            // О о
        one(0xD0, 0x9F, 'P'), one(0xD0, 0xBF, 'p'),            // П п
        one(0xD0, 0xA0, 'R'), one(0xD1, 0x80, 'r'),            // Р р
        one(0xD0, 0xA1, 'S'), one(0xD1, 0x81, 's'),            // С с
        one(0xD0, 0xA2, 'T'), one(0xD1, 0x82, 't'),            // Т т
        one(0xD0, 0xA3, 'U'), one(0xD1, 0x83, 'u'),            // У у
        one(0xD0, 0xA4, 'F'), one(0xD1, 0x84, 'f'),            // Ф ф
        two(0xD0, 0xA5, 'C', 'h'), two(0xD1, 0x85, 'c', 'h'),  // Х х
        one(0xD0, 0xA6, 'C'), one(0xD1, 0x86, 'c'),            // Ц ц
        one(0xD0, 0xA7, 'C'), one(0xD1, 0x87, 'c'),            // Ч ч
        one(0xD0, 0xA8, 'S'), one(0xD1, 0x88, 's'),            // Ш ш
        two(0xD0, 0xA9, 'S', 'c'), two(0xD1, 0x89, 's', 'c'),  // Щ щ
        one(0xD0, 0xAB, 'Y'), one(0xD1, 0x8B, 'y'),            // Ы ы
        one(0xD0, 0xAD, 'E'), one(0xD1, 0x8D, 'e'),            // Э э
        two(0xD0, 0xAE, 'J', 'u'), two(0xD1, 0x8E, 'j', 'u'),  // Ю ю
        two(0xD0, 0xAF, 'J', 'a'), two(0xD1, 0x8F, 'j', 'a'),  // Я я

        // Hard and soft signs, capital and small: removed.
        drop(0xD0, 0xAA), drop(0xD1, 0x8A),  // Ъ ъ
        drop(0xD0, 0xAC), drop(0xD1, 0x8C),  // Ь ь
    }};
}();

}  // namespace conversion
