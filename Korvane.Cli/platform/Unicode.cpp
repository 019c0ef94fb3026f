#include "Korvane.Cli/platform/Unicode.h"

#include <unicode/uchar.h>

namespace Korvane::Cli::Platform::Unicode {

char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return ReplacementCharacter;
    }
    if (pos + length > text.size()) {
        ++pos;
        return ReplacementCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return ReplacementCharacter;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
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

bool IsValidUtf8(std::string_view text) {
    bool valid = true;
    for (std::size_t pos = 0; pos < text.size() && valid;) DecodeUtf8(text, pos, valid);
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
        if (used + width > units) break;
        used += width;
        pos = next;
    }
    return text.substr(0, pos);
}

bool IsWhiteSpace(char32_t c) {
    // The ASCII controls that count as white space, then the Unicode separators.
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x85 || c == 0xA0 || u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool IsLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_isalpha(static_cast<UChar32>(c));
}

bool IsLetterOrDigit(char32_t c) {
    if (c < 0x80) return IsLetter(c) || (c >= '0' && c <= '9');
    return u_isalnum(static_cast<UChar32>(c));
}

namespace {
template <typename Map>
std::string MapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(map(c)));
            ++pos;
        } else {
            AppendUtf8(out, map(DecodeUtf8(text, pos)));
        }
    }
    return out;
}
}  // namespace

std::string ToLowerInvariant(std::string_view text) {
    return MapCase(text, [](char32_t c) -> char32_t {
        if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
        return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    });
}

std::string ToUpperInvariant(std::string_view text) {
    return MapCase(text, [](char32_t c) -> char32_t {
        if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
        return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = DecodeUtf8(a, i);
        const char32_t y = DecodeUtf8(b, j);
        if (x == y) continue;
        if (u_toupper(static_cast<UChar32>(x)) != u_toupper(static_cast<UChar32>(y))) return false;
    }
    return i == a.size() && j == b.size();
}

std::string_view TrimStart(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!IsWhiteSpace(DecodeUtf8(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view TrimEnd(std::string_view text) {
    // Walk forward so that multi-byte white space at the end is recognised.
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const bool space = IsWhiteSpace(DecodeUtf8(text, pos));
        if (!space) end = pos;
    }
    return text.substr(0, end);
}

std::string_view Trim(std::string_view text) {
    return TrimEnd(TrimStart(text));
}

}  // namespace Korvane::Cli::Platform::Unicode
