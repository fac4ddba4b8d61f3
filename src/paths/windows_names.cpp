// The decoding of names as Wine decodes them, and Windows' comparison ignoring case.
#include "windows_names.h"

#include <algorithm>
#include <iterator>

#include "upcase_table.h"

namespace paths {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many continuation bytes a byte announces as the lead of a character: -1 for a byte that
// cannot lead one (a continuation byte, C0 and C1, which could only spell what one byte does,
// and F5 up, beyond U+10FFFF).
int announced(unsigned char lead) {
    if (lead < 0x80) return 0;
    if (lead < 0xC2) return -1;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF5) return 3;
    return -1;
}

void append(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// Decodes the character at `at`, moving `at` past the bytes it takes: U+FFFD when they spell
// none. Wine checks a character's value after its second byte (three-byte characters) or
// while it takes its third byte (four-byte ones), so these failures take the bytes seen so
// far, where a decoder after the Unicode standard's advice would take the lead byte alone:
// measured with Wine 8.0, ED A0 80 (a surrogate) gives two U+FFFD, E0 80 80 and F0 80 80 80
// (too long a form) two and three, and F4 90 80 80 (beyond U+10FFFF) three.
char32_t decodeOne(std::string_view bytes, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(bytes[at++]);
    const int more = announced(lead);
    if (more == 0) return lead;
    if (more < 0) return kReplacement;
    if (bytes.size() - at < static_cast<std::size_t>(more)) {
        at = bytes.size();  // a character cut short takes the rest of the name with it
        return kReplacement;
    }
    char32_t code = lead & (0x3F >> more);
    for (int taken = 1; taken <= more; ++taken) {
        const auto next = static_cast<unsigned char>(bytes[at]);
        if (!isContinuation(next)) return kReplacement;
        const char32_t longer = (code << 6) | (next & 0x3F);
        if (more == 3 && taken == 2 && longer >= 0x110000 >> 6) return kReplacement;
        ++at;
        code = longer;
        if (taken == 1 && more == 3 && code < 0x10) return kReplacement;  // too long a form
        if (taken == 1 && more == 2 && code < 0x20) return kReplacement;  // too long a form
        if (taken == 1 && more == 2 && code >= 0x360 && code <= 0x37F) return kReplacement;
    }
    return code;
}

// `*` and `?` over UTF-16 units, the last `*` retried one unit further on each mismatch.
bool matches(const std::u16string& name, const std::u16string& pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::u16string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::u16string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

}  // namespace

std::u16string windowsName(std::string_view bytes) {
    std::u16string name;
    name.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) append(name, decodeOne(bytes, at));
    return name;
}

char16_t upcase(char16_t unit) {
    if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
    const auto* found =
        std::lower_bound(std::begin(upcase_table::kPairs), std::end(upcase_table::kPairs), unit,
                         [](const char16_t(&pair)[2], char16_t small) { return pair[0] < small; });
    return found != std::end(upcase_table::kPairs) && (*found)[0] == unit ? (*found)[1] : unit;
}

std::u16string comparedName(std::string_view bytes) {
    std::u16string name = windowsName(bytes);
    for (char16_t& unit : name) unit = upcase(unit);
    return name;
}

bool sameName(std::string_view a, std::string_view b) {
    return a == b || comparedName(a) == comparedName(b);
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    return matches(comparedName(name), comparedName(pattern));
}

}  // namespace paths
