// The program's character tables are written from the Unicode Character Database at build time;
// ICU (linked into the tests only) is the reference they must agree with on every code point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Korvane.Cli/platform/Unicode.h"

namespace Unicode = Korvane::Cli::Platform::Unicode;

namespace {

constexpr char32_t CodePoints = 0x110000;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

std::string Utf8(char32_t c) {
    std::string text;
    Unicode::AppendUtf8(text, c);
    return text;
}

// The first few code points where `agrees` fails, as "U+0085 U+00A0", or nothing.
std::string Disagreements(const std::function<bool(char32_t)>& agrees) {
    std::string found;
    int count = 0;
    for (char32_t c = 0; c < CodePoints && count < 10; ++c) {
        if (agrees(c)) continue;
        char name[16];
        std::snprintf(name, sizeof name, "%sU+%04X", found.empty() ? "" : " ", unsigned(c));
        found += name;
        ++count;
    }
    return found;
}

}  // namespace

TEST(UnicodeIcuAgreement, CharacterTestsOnEveryCodePoint) {
    const struct {
        const char* function;
        std::function<bool(char32_t)> agrees;
    } cases[] = {
        {"IsWhiteSpace",
         [](char32_t c) { return Unicode::IsWhiteSpace(c) == bool(u_isUWhiteSpace(UChar32(c))); }},
        {"IsLetter", [](char32_t c) { return Unicode::IsLetter(c) == bool(u_isalpha(UChar32(c))); }},
        {"IsLetterOrDigit",
         [](char32_t c) { return Unicode::IsLetterOrDigit(c) == bool(u_isalnum(UChar32(c))); }},
        // Case mapping works on text, which cannot carry a surrogate.
        {"ToUpperInvariant",
         [](char32_t c) {
             return IsSurrogate(c) ||
                    Unicode::ToUpperInvariant(Utf8(c)) == Utf8(char32_t(u_toupper(UChar32(c))));
         }},
        {"ToLowerInvariant",
         [](char32_t c) {
             return IsSurrogate(c) ||
                    Unicode::ToLowerInvariant(Utf8(c)) == Utf8(char32_t(u_tolower(UChar32(c))));
         }},
        // Equal ignoring case exactly when ICU's upper cases are equal, here against the character's
        // lower case and a neighbour, whose upper cases often coincide.
        {"EqualsIgnoreCase",
         [](char32_t c) {
             if (IsSurrogate(c) || IsSurrogate(c + 1) || c + 1 == CodePoints) return true;
             const auto upper = [](char32_t x) { return u_toupper(UChar32(x)); };
             const char32_t lower = char32_t(u_tolower(UChar32(c)));
             return Unicode::EqualsIgnoreCase(Utf8(c), Utf8(lower)) == (upper(c) == upper(lower)) &&
                    Unicode::EqualsIgnoreCase(Utf8(c), Utf8(c + 1)) == (upper(c) == upper(c + 1));
         }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Disagreements(c.agrees), "")
            << c.function << " differs from ICU there (the first ten at most)";
}
