// BEZDIAKR: one in-place pass over the caller's copy, with a table lookup per lead byte, after
// the plain ASCII it starts with has been passed over at memory speed.
#include "bezdiakr.h"

// The plain ASCII a line starts with is passed over with SSE2 where the compiler targets it (every
// x86-64 processor has it), else eight bytes at a time in a machine word. PROJECT1_NO_SIMD builds
// the word loop on x86-64 too, so that its tests run there.
#if defined(__SSE2__) && !defined(PROJECT1_NO_SIMD)
#define BEZDIAKR_SSE2 1
#include <emmintrin.h>
#else
#define BEZDIAKR_SSE2 0
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bezdiakr_rules.h"

namespace conversion {
namespace {

constexpr bool isRuleLead(unsigned char b) {
    return b == 0xC3 || b == 0xC4 || b == 0xC5 || b == 0xD0 || b == 0xD1;
}

// Row of the action table for each byte: 0 for bytes that begin no rule.
constexpr std::size_t leadSlot(unsigned char b) {
    switch (b) {
        case 0xC3:
            return 1;
        case 0xC4:
            return 2;
        case 0xC5:
            return 3;
        case 0xD0:
            return 4;
        case 0xD1:
            return 5;
        default:
            return 0;
    }
}

enum ActionKind : unsigned char { kKeep, kReplace, kRemove };

// A replacement always writes two letters and keeps `length` of them (1 or 2), which
// spares the scan a branch between one-letter and two-letter rules.
struct Action {
    ActionKind kind = kKeep;
    unsigned char length = 0;
    char first = 0;
    char next = 0;
};

using ActionTable = std::array<std::array<Action, 256>, 6>;

constexpr ActionTable makeActions() {
    ActionTable table{};
    for (const Rule& rule : kRules) {
        Action& a = table[leadSlot(rule.lead)][rule.second];
        switch (rule.kind) {
            case RuleKind::single:
                a = {kReplace, 1, rule.first, 0};
                break;
            case RuleKind::twoLetter:
                a = {kReplace, 2, rule.first, rule.next};
                break;
            case RuleKind::removal:
                a = {kRemove, 0, 0, 0};
                break;
            case RuleKind::none:
                break;
        }
    }
    return table;
}

constexpr ActionTable kActions = makeActions();

constexpr std::array<unsigned char, 256> makeSlots() {
    std::array<unsigned char, 256> slots{};
    for (unsigned b = 0; b < 256; ++b) {
        slots[b] = static_cast<unsigned char>(leadSlot(static_cast<unsigned char>(b)));
    }
    return slots;
}

constexpr std::array<unsigned char, 256> kSlots = makeSlots();

// The table must hold exactly what the rules describe: well-formed pairs, no pair twice,
// letters only, and 88 + 12 + 4 rules.
constexpr bool rulesAreSound() {
    int single = 0, twoLetter = 0, removal = 0;
    std::array<std::array<bool, 64>, 6> seen{};
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (const Rule& rule : kRules) {
        if (!isRuleLead(rule.lead) || rule.second < 0x80 || rule.second > 0xBF) return false;
        bool& taken = seen[leadSlot(rule.lead)][rule.second - 0x80u];
        if (taken) return false;
        taken = true;
        switch (rule.kind) {
            case RuleKind::single:
                if (!isLetter(rule.first)) return false;
                ++single;
                break;
            case RuleKind::twoLetter:
                if (!isLetter(rule.first) || !isLetter(rule.next)) return false;
                ++twoLetter;
                break;
            case RuleKind::removal:
                ++removal;
                break;
            case RuleKind::none:
                return false;
        }
    }
    return single == 88 && twoLetter == 12 && removal == 4;
}
static_assert(rulesAreSound(), "transliteration rule table is malformed");

// Plain ASCII is neither the start nor the end of any rule, and most bytes of a record are
// plain ASCII: nothing changes before the first byte of 80 or more.

// Eight bytes of plain ASCII, read as one word, have none of these bits set.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

#if BEZDIAKR_SSE2

// The bits of the bytes of 80 and more among the 16 at p (p may be unaligned).
unsigned highBytes(const char* p) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

std::size_t lowestBit(unsigned bits) { return static_cast<std::size_t>(__builtin_ctz(bits)); }

// The first byte of 80 or more, or `size` when there is none.
std::size_t firstHighByte(const char* z, std::size_t size) {
    if (size < 16) {
        std::size_t r = 0;
        while (r < size && static_cast<unsigned char>(z[r]) < 0x80) ++r;
        return r;
    }
    // Text with letters shows one in its first words.
    if (const unsigned high = highBytes(z); high != 0) return lowestBit(high);
    if (size <= 256) {
        // A line of up to 256 bytes: 8 or 16 blocks, those past its end moved back to end at
        // its end, so that which bytes are loaded depends on the length alone; one test.
        const std::size_t last = size - 16;
        const auto block = [&](std::size_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + std::min(16 * k, last)));
        };
        __m128i any = block(1);
        for (std::size_t k = 2; k < 8; ++k) any = _mm_or_si128(any, block(k));
        if (size > 128) {
            for (std::size_t k = 8; k < 16; ++k) any = _mm_or_si128(any, block(k));
        }
        if (_mm_movemask_epi8(any) == 0) return size;
    }
    std::size_t r = 16;
    for (; r + 64 <= size; r += 64) {
        const char* p = z + r;
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) break;
    }
    for (; r + 16 <= size; r += 16) {
        if (const unsigned high = highBytes(z + r); high != 0) return r + lowestBit(high);
    }
    if (r == size) return size;
    // The last block ends at the string's end; its bytes before r are known to be ASCII.
    const std::size_t last = size - 16;
    const unsigned high = highBytes(z + last) >> (r - last);
    return high != 0 ? r + lowestBit(high) : size;
}

#else
// The first byte of 80 or more, or `size` when there is none: eight bytes at a time.
std::size_t firstHighByte(const char* z, std::size_t size) {
    std::size_t r = 0;
    for (; r + 8 <= size; r += 8) {
        std::uint64_t word;
        std::memcpy(&word, z + r, 8);
        if (word & kHighBits) break;
    }
    while (r < size && static_cast<unsigned char>(z[r]) < 0x80) ++r;
    return r;
}
#endif

// The scan from `start`, the first byte that may begin a rule, over z[0, size); the length
// kept.
std::size_t transliterate(char* const z, const std::size_t size, const std::size_t start) {
    // The result is built over z itself: `w` (bytes kept) never passes `r` (bytes read).
    std::size_t r = start;
    std::size_t w = start;
    while (r < size) {
        const auto b = static_cast<unsigned char>(z[r]);
        if (b < 0x80) {
            // Plain ASCII begins no rule: move it eight bytes at a time (load, then store,
            // as the two ranges may overlap).
            while (r + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, z + r, 8);
                if (word & kHighBits) break;
                std::memcpy(z + w, &word, 8);
                r += 8;
                w += 8;
            }
            while (r < size && static_cast<unsigned char>(z[r]) < 0x80) z[w++] = z[r++];
            continue;
        }
        const unsigned slot = kSlots[b];
        if (slot == 0 || r + 1 == size) {  // not a lead byte, or one with no byte after it
            z[w++] = z[r++];
            continue;
        }
        const Action& action = kActions[slot][static_cast<unsigned char>(z[r + 1])];
        if (action.kind == kReplace) {
            z[w] = action.first;
            z[w + 1] = action.next;  // in bounds: w + 1 <= r + 1 < size
            w += action.length;
            r += 2;
        } else if (action.kind == kKeep) {
            z[w++] = z[r++];
        } else {
            // Removing the sign joins the byte before it to the byte after it. Everything
            // before that byte is settled (a fresh scan from the start would pass over it
            // unchanged), so only that one byte is looked at again: it goes back in front
            // of the unread input, into the room the sign leaves.
            r += 2;
            if (w > 0) {
                --w;
                --r;
                z[r] = z[w];
            }
        }
    }
    return w;
}

}  // namespace

std::string BEZDIAKR(std::string ZNAK) {
    char* const z = ZNAK.data();
    const std::size_t size = ZNAK.size();
    const std::size_t start = firstHighByte(z, size);
    if (start != size) ZNAK.resize(transliterate(z, size, start));
    return ZNAK;
}

}  // namespace conversion
