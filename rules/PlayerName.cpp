/*
 * Decides whether a text may serve as a player name by decoding it one code point at a time,
 * refusing the first bad one, and looking at both ends once the whole text is read.
 */
#include "rules/PlayerName.h"

#include <cstdint>

namespace rules {
namespace {

// The next code point of UTF-8 text, or -1 for a malformed, overlong or surrogate sequence.
int32_t nextCodePoint(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b = byte(at);
    // The lead byte's top bits give the length; a stray continuation byte matches no pattern and
    // yields 0.
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return -1;
    // The mask keeps the lead byte's payload bits: for C3 A9 it leaves 3, and 3 × 64 + 0x29 is
    // 0xE9.
    int32_t cp = length == 1 ? b : b & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xc0) != 0x80) return -1;
        cp = (cp << 6) | (byte(at + k) & 0x3f);
    }
    // Indexed by length. C0 80 decodes to 0, below the 0x80 that two bytes must reach, so it is
    // refused as overlong.
    static constexpr int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    at += static_cast<size_t>(length);
    return cp;
}

bool isRefusedInName(int32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) ||      // controls
           cp == 0x2028 || cp == 0x2029 ||                 // line and paragraph separators
           (cp >= 0x202a && cp <= 0x202e) ||               // bidirectional embeddings and overrides
           (cp >= 0x2066 && cp <= 0x2069) ||               // bidirectional isolates
           cp == 0x200e || cp == 0x200f || cp == 0x061c || // direction marks
           cp == 0xfeff || (cp & 0xfffe) == 0xfffe;        // byte-order mark, noncharacters
}

bool isSpace(int32_t cp) {
    return cp == ' ' || cp == 0xa0 || cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200b);
}

} // namespace

bool isPlayerName(std::string_view text) {
    size_t count = 0, at = 0;
    int32_t first = -1, last = -1;
    while (at < text.size()) {
        int32_t cp = nextCodePoint(text, at);
        // Counts code points, so a letter followed by a combining accent uses two of the twenty.
        if (cp < 0 || isRefusedInName(cp) || ++count > kMaxNameCharacters) return false;
        if (first < 0) first = cp;
        last = cp;
    }
    return count > 0 && !isSpace(first) && !isSpace(last);
}

} // namespace rules
