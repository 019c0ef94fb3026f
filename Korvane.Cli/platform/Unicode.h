#pragma once

#include <string>
#include <string_view>

#include "Korvane.Cli/platform/PiecePlan.h"

// The one place for character facts: UTF-8 decoding and encoding, UTF-16 lengths, and the
// invariant-culture letter, white-space and case tests. Nothing here depends on the locale.
namespace Korvane::Cli::Platform::Unicode {

constexpr char32_t ReplacementCharacter = 0xFFFD;
// U+FEFF encoded, as some writers put it before UTF-8 text.
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Decodes the code point at `pos` and advances `pos` past it; an invalid or truncated
// sequence yields U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
// The same, telling whether the bytes were a valid sequence (an encoded U+FFFD is valid).
char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool& valid);
bool IsValidUtf8(std::string_view text);
// The same for a long text, checked in pieces at once as `plan` says.
bool IsValidUtf8(std::string_view text, const PiecePlan& plan);
void AppendUtf8(std::string& out, char32_t codePoint);

// Length in UTF-16 code units (a character outside the BMP counts two).
std::size_t Utf16Length(std::string_view text);
// The longest prefix of at most `units` UTF-16 code units that does not split a character.
std::string_view Utf16Prefix(std::string_view text, std::size_t units);
// UTF-8 to UTF-16 and back; invalid sequences and lone surrogates become U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(std::u16string_view units);

bool IsWhiteSpace(char32_t c);
bool IsLetter(char32_t c);
bool IsLetterOrDigit(char32_t c);

std::string ToLowerInvariant(std::string_view text);
std::string ToUpperInvariant(std::string_view text);
namespace Detail {
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
constexpr unsigned char UpperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
}  // namespace Detail

// Case-insensitive equality under the invariant culture (simple case folding per character).
// Texts that start with two different ASCII characters are told apart here, without a call:
// the invariant upper case of ASCII is ASCII's own.
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty()) {
        const auto x = static_cast<unsigned char>(a[0]);
        const auto y = static_cast<unsigned char>(b[0]);
        if (x < 0x80 && y < 0x80 && Detail::UpperAscii(x) != Detail::UpperAscii(y)) return false;
    }
    return Detail::EqualsIgnoreCase(a, b);
}

// Trims Unicode white space from both ends (or one).
std::string_view Trim(std::string_view text);
std::string_view TrimStart(std::string_view text);
std::string_view TrimEnd(std::string_view text);

}  // namespace Korvane::Cli::Platform::Unicode
