/*
 * Converts between UTF-8 bytes, code points and UTF-16 units. Reading UTF-8 goes through one
 * strict decoder that steps over a bad byte and answers U+FFFD, so the loops built on it get to
 * the end of any input and agree on where characters start. Validation skips ASCII in blocks and
 * decodes only the rest. Writing UTF-8 goes through one encoder that replaces what is not a code
 * point.
 */
#include "Korvane.Cli/platform/Unicode.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Encoding and decoding only. Kept apart from the character tests in Unicode.cpp, whose tables
// are written at build time, so that code compiled on its own (the Windows credential store's
// check) can encode.
namespace Korvane::Cli::Platform::Unicode {

// `pos` must be below the text's size, since the lead byte is read unchecked; callers test it
// first.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length;
    char32_t cp;
    // The smallest code point that needs this length; a smaller result is an overlong form.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, starts no sequence.
        ++pos;
        return ReplacementCharacter;
    }
    if (pos + length > text.size()) {
        ++pos;
        return ReplacementCharacter;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return ReplacementCharacter;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, and is refused; so are ED A0 80 (the surrogate 0xD800) and
    // F4 90 80 80 (0x110000).
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return ReplacementCharacter;
    }
    pos += length;
    return cp;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool& valid) {
    const std::size_t start = pos;
    const char32_t cp = DecodeUtf8(text, pos);
    // Every invalid sequence yields U+FFFD for a single byte; an encoded U+FFFD takes three.
    valid = cp != ReplacementCharacter || pos - start != 1;
    return cp;
}

namespace {
// The first byte at or after `pos` that is not ASCII, or the end: service answers are mostly
// ASCII, passed a block at a time.
std::size_t AsciiEnd(std::string_view text, std::size_t pos) {
#if defined(__SSE2__)
    // The sign bits are the non-ASCII bytes; two loads a round for 32 bytes.
    const auto block = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    };
    for (; text.size() - pos >= 32; pos += 32)
        if (_mm_movemask_epi8(_mm_or_si128(block(pos), block(pos + 16))) != 0) break;
    // Also finds the exact byte when the loop above stopped early: the lowest set bit of the mask
    // is the first non-ASCII byte's offset.
    for (; text.size() - pos >= 16; pos += 16)
        if (const int high = _mm_movemask_epi8(block(pos)); high != 0) return pos + __builtin_ctz(high);
#else
    // Only tells that one of the eight bytes is not ASCII, whatever the byte order; the loop below
    // finds which.
    for (std::uint64_t word; text.size() - pos >= 8; pos += 8) {
        std::memcpy(&word, text.data() + pos, 8);
        if ((word & 0x8080808080808080) != 0) break;
    }
#endif
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    return pos;
}
}  // namespace

bool IsValidUtf8(std::string_view text) {
    bool valid = true;
    for (std::size_t pos = AsciiEnd(text, 0); pos < text.size() && valid; pos = AsciiEnd(text, pos))
        DecodeUtf8(text, pos, valid);
    return valid;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = ReplacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) units += DecodeUtf8(text, pos) >= 0x10000 ? 2 : 1;
    return units;
}

std::string_view Utf16Prefix(std::string_view text, std::size_t units) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        const std::size_t width = DecodeUtf8(text, next) >= 0x10000 ? 2 : 1;
        // A character of two units is left out when one unit remains, so the prefix may be a unit
        // short.
        if (used + width > units) break;
        used += width;
        pos = next;
    }
    return text.substr(0, pos);
}

std::u16string ToUtf16(std::string_view text) {
    std::u16string units;
    // Enough for any input: no sequence gives more units than it has bytes.
    units.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = DecodeUtf8(text, pos);
        if (cp < 0x10000) {
            units.push_back(static_cast<char16_t>(cp));
        } else {
            // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten
            // 0x200 give 0xDE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

std::string FromUtf16(std::u16string_view units) {
    std::string text;
    // Only a first guess: a unit can take up to three bytes, and the string then grows.
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // The increment consumes the low surrogate, so the loop does not meet it again as a
            // lone one.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            // A lone surrogate is replaced (AppendUtf8 refuses surrogates).
            AppendUtf8(text, unit);
        }
    }
    return text;
}

}  // namespace Korvane::Cli::Platform::Unicode
