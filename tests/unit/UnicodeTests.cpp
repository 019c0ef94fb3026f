#include <gtest/gtest.h>

#include "Korvane.Cli/platform/Unicode.h"

namespace Unicode = Korvane::Cli::Platform::Unicode;
using Korvane::Cli::Platform::PiecePlan;

TEST(Unicode, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"\xEF\xBF\xBD", true},       // an encoded U+FFFD is a character like any other
        {"\xFF", false},              // not a lead byte
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"ok\xE2\x82", false},
    };
    // A long text is checked in pieces at once: three, whose cuts the faults below pass over.
    const auto valid = [](const std::string& text) {
        const bool onePass = Unicode::IsValidUtf8(text);
        EXPECT_EQ(Unicode::IsValidUtf8(text, PiecePlan{1, 3}), onePass) << testing::PrintToString(text);
        return onePass;
    };
    for (const auto& c : cases) EXPECT_EQ(valid(c.text), c.valid) << testing::PrintToString(c.text);
    // Long ASCII runs are passed in blocks of up to 32 bytes: a bad byte or a sequence cut at any
    // offset of two such blocks, or at any place of a piece, is still seen.
    const std::string ascii(70, 'a');
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        for (const char* inserted :
             {"\xFF", "\xC3", "\xE2\x82", "\x80", "\x80\x80\x80\x80\x80", "\xC3\xA9\xA9"}) {
            const std::string text = ascii.substr(0, at) + inserted + ascii.substr(at);
            EXPECT_FALSE(valid(text)) << at;
        }
        for (const char* inserted : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"})
            EXPECT_TRUE(valid(ascii.substr(0, at) + inserted + ascii.substr(at))) << at;
    }
}

TEST(Unicode, CaseTrimAndUtf16Length) {
    EXPECT_EQ(Unicode::ToUpperInvariant("stra\xC3\x9F"
                                        "e \xC3\xA9"),
              "STRA\xC3\x9F"
              "E \xC3\x89");
    EXPECT_EQ(Unicode::ToLowerInvariant("JSON \xC3\x89T\xC3\x89"), "json \xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(
        Unicode::EqualsIgnoreCase("D\xC3\xA9"
                                  "fault",
                                  "d\xC3\x89"
                                  "FAULT"));
    EXPECT_FALSE(Unicode::EqualsIgnoreCase("default", "defaults"));
    EXPECT_TRUE(Unicode::EqualsIgnoreCase("aBc[", "AbC["));
    EXPECT_TRUE(Unicode::EqualsIgnoreCase("\xC5\xBFo", "So"));  // long s and ASCII side by side
    EXPECT_FALSE(Unicode::EqualsIgnoreCase("a", "\xC3\xA1"));
    EXPECT_FALSE(Unicode::EqualsIgnoreCase("a@", "A`"));  // '@' and '`' are no letters
    EXPECT_EQ(Unicode::Trim("\xC2\xA0 \t x y \xE2\x80\x83\n"), "x y");
    // Each end alone, ASCII or not, and cut or invalid sequences, which are no white space.
    const struct {
        std::string_view text, trimmed;
    } trims[] = {
        {"", ""},
        {"x", "x"},
        {" x", "x"},
        {"x ", "x"},
        {"x\xE2\x80\x83", "x"},
        {"\xE2\x80\x83x", "x"},
        {"\xC2\xA0", ""},
        {"x\xE2\x80", "x\xE2\x80"},
        {"\x80x\xFF ", "\x80x\xFF"},
    };
    for (const auto& t : trims) EXPECT_EQ(Unicode::Trim(t.text), t.trimmed) << t.text;
    EXPECT_EQ(Unicode::Utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(Unicode::Utf16Prefix("a\xF0\x9F\x98\x80"
                                   "b",
                                   2),
              "a");
}

TEST(Unicode, Utf16Conversion) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } roundTrips[] = {
        {"", u""},
        {"key-123", u"key-123"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         u"Gr\u00FC\u00DFe \u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(Unicode::ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Unicode::FromUtf16(c.utf16), c.utf8) << c.utf8;
    }
    // What cannot be carried over becomes U+FFFD.
    EXPECT_EQ(Unicode::ToUtf16("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(Unicode::FromUtf16(std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Unicode::FromUtf16(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}
