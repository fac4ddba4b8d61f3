// BEZDIAKR: one in-place pass over the caller's copy, with a table lookup per lead byte.
#include "bezdiakr.h"

#include <emmintrin.h>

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

// The runs of plain ASCII between the letters, at memory speed: SSE2, which every x86-64
// processor has, tests 16 bytes at once; what is left at the end, byte by byte.

// The bits of the bytes of 80 and above among the 16 at p (p may be unaligned).
unsigned highBytes(const char* p) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

int lowestBit(unsigned bits) { return __builtin_ctz(bits); }

// Where the ASCII run from `r` ends, nothing being written: while nothing has been removed,
// the bytes kept are the bytes read.
std::size_t skipAscii(const char* z, std::size_t r, std::size_t size) {
    for (; r + 16 <= size; r += 16) {
        if (const unsigned high = highBytes(z + r); high != 0) return r + lowestBit(high);
    }
    while (r < size && static_cast<unsigned char>(z[r]) < 0x80) ++r;
    return r;
}

// Moves the ASCII run from `r` down to `w` (before it); returns where the run ends, and `w`
// where its copy ends. A block of 16 is stored whole, also the bytes after the run in it, once
// the gap between `w` and `r` is 16 or more: the store then ends before `r` and touches no
// unread byte, and what it writes past the run is overwritten by what is kept next.
std::size_t moveAscii(char* z, std::size_t r, std::size_t& w, std::size_t size) {
    if (r - w >= 16) {
        for (; r + 16 <= size; r += 16, w += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(z + w), block);
            if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block)); high != 0) {
                const int run = lowestBit(high);
                w += run;
                return r + run;
            }
        }
    } else {
        // A short gap: 8 bytes at a time where all 8 are ASCII (loaded before they are stored,
        // as the two ranges may overlap).
        constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
        for (; r + 8 <= size; r += 8, w += 8) {
            std::uint64_t word;
            std::memcpy(&word, z + r, 8);
            if (word & kHighBits) break;
            std::memcpy(z + w, &word, 8);
        }
    }
    while (r < size && static_cast<unsigned char>(z[r]) < 0x80) z[w++] = z[r++];
    return r;
}

}  // namespace

std::string BEZDIAKR(std::string ZNAK) {
    // The result is built over ZNAK itself: `w` (bytes kept) never passes `r` (bytes read).
    char* const z = ZNAK.data();
    const std::size_t size = ZNAK.size();
    std::size_t r = 0;
    std::size_t w = 0;
    while (r < size) {
        const auto b = static_cast<unsigned char>(z[r]);
        if (b < 0x80) {
            // Plain ASCII is neither the start nor the end of any rule: a run of it is moved
            // (or, while nothing has been removed yet, passed over) 16 bytes at a time.
            r = w == r ? (w = skipAscii(z, r, size)) : moveAscii(z, r, w, size);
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
    ZNAK.resize(w);
    return ZNAK;
}

}  // namespace conversion
