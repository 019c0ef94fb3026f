#include "Korvane.Cli/platform/Unicode.h"

#include <cstdint>

// Written into the build folder from the Unicode Character Database by
// cmake/GenerateUnicodeTables.py: the same answers on every platform, with no library to load.
#include "UnicodeTables.h"

namespace Korvane::Cli::Platform::Unicode {

namespace {
bool Has(char32_t c, std::uint8_t properties) {
    return (Tables::FactsOf(c).properties & properties) != 0;
}

char32_t SimpleUpper(char32_t c) {
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + Tables::FactsOf(c).upperDelta);
}

char32_t SimpleLower(char32_t c) {
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + Tables::FactsOf(c).lowerDelta);
}
}  // namespace

bool IsWhiteSpace(char32_t c) {
    // The ASCII controls that count as white space, then the Unicode separators.
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return Has(c, Tables::WhiteSpace);
}

bool IsLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return Has(c, Tables::Letter);
}

bool IsLetterOrDigit(char32_t c) {
    if (c < 0x80) return IsLetter(c) || (c >= '0' && c <= '9');
    return Has(c, Tables::Letter | Tables::DecimalDigit);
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
        return SimpleLower(c);
    });
}

std::string ToUpperInvariant(std::string_view text) {
    return MapCase(text, [](char32_t c) -> char32_t {
        if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
        return SimpleUpper(c);
    });
}

bool Detail::EqualsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char leadA = static_cast<unsigned char>(a[i]);
        const unsigned char leadB = static_cast<unsigned char>(b[j]);
        // Two ASCII characters: their invariant upper case is the ASCII one, no lookup needed.
        if (leadA < 0x80 && leadB < 0x80) {
            if (UpperAscii(leadA) != UpperAscii(leadB)) return false;
            ++i, ++j;
            continue;
        }
        const char32_t x = DecodeUtf8(a, i);
        const char32_t y = DecodeUtf8(b, j);
        if (x == y) continue;
        if (SimpleUpper(x) != SimpleUpper(y)) return false;
    }
    return i == a.size() && j == b.size();
}

namespace {
// An ASCII byte is a whole character: one that is not white space ends a trim at once.
bool IsAsciiNonBlank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !IsWhiteSpace(byte);
}
}  // namespace

std::string_view TrimStart(std::string_view text) {
    if (!text.empty() && IsAsciiNonBlank(text.front())) return text;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!IsWhiteSpace(DecodeUtf8(text, next))) break;
        pos = next;
    }
    return text.substr(pos);
}

std::string_view TrimEnd(std::string_view text) {
    // No sequence ends in an ASCII byte but that byte itself.
    if (!text.empty() && IsAsciiNonBlank(text.back())) return text;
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
