#include "Korvane.Cli/platform/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "Korvane.Cli/platform/RunAtOnce.h"

namespace Korvane::Cli::Platform::Unicode {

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

bool IsValidUtf8(std::string_view text, const PiecePlan& plan) {
    const std::size_t count = PieceCount(text.size(), plan);
    if (count == 1) return IsValidUtf8(text);
    // Each cut moves on to the first byte that does not continue a sequence. In valid text a
    // character starts there, so every piece is valid; in text that is not, the piece that holds
    // the first fault is read from a character's start up to it, and fails.
    std::vector<std::size_t> cuts(count + 1, text.size());
    cuts[0] = 0;
    for (std::size_t i = 1; i < count; ++i) {
        std::size_t cut = std::max(cuts[i - 1], i * (text.size() / count));
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
        cuts[i] = cut;
    }
    std::vector<char> valid(count);  // not vector<bool>: each thread writes a byte of its own
    RunAtOnce(count,
              [&](std::size_t i) { valid[i] = IsValidUtf8(text.substr(cuts[i], cuts[i + 1] - cuts[i])); });
    return std::all_of(valid.begin(), valid.end(), [](char pieceValid) { return pieceValid != 0; });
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
        if (u_toupper(static_cast<UChar32>(x)) != u_toupper(static_cast<UChar32>(y))) return false;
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
