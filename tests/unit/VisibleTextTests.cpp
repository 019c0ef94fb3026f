/*
 * Checks the conversion that turns terminal controls and malformed UTF-8 in a text into printable
 * escapes, and the variant that appends only as much of the result as fits a number of UTF-16
 * units. Tables cover the kinds of input and the cut points; a final sweep tries each byte value
 * at each place of a short text.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/VisibleText.h"

using namespace Korvane::Cli::Platform;

TEST(VisibleText, ShowsEveryTerminalControlAsAnEscape) {
    // With line breaks kept, a line feed survives, and a carriage return only directly before one:
    // "lone\r" is still escaped. The literals are split after some hex escapes because a following
    // hex digit, such as the 3 of 31m, would be read as part of the escape.
    const struct {
        std::string text, shown, shownKeepingLineBreaks;
    } cases[] = {
        {"plain \xC3\xA9 \xF0\x9F\x98\x80 \\e", "plain \xC3\xA9 \xF0\x9F\x98\x80 \\e",
         "plain \xC3\xA9 \xF0\x9F\x98\x80 \\e"},
        {"\x1b[2K\rfake", "\\e[2K\\rfake", "\\e[2K\\rfake"},
        {"\x1b]52;c;ZWNobw==\x07", "\\e]52;c;ZWNobw==\\u0007", "\\e]52;c;ZWNobw==\\u0007"},
        {"a\tb\nc\r\nd", "a\\tb\\nc\\r\\nd", "a\\tb\nc\r\nd"},
        {std::string("nul\0del\x7F", 8), "nul\\u0000del\\u007F", "nul\\u0000del\\u007F"},
        {"c1 \xC2\x9B"
         "31m \xC2\x85",
         "c1 \\u009B31m \\u0085", "c1 \\u009B31m \\u0085"},
        {"\xE2\x80\xAE"
         "evil\xE2\x81\xA6"
         "x\xE2\x81\xA9",
         "\\u202Eevil\\u2066x\\u2069", "\\u202Eevil\\u2066x\\u2069"},
        {"\xE2\x80\xA9 \xE2\x80\xAF", "\xE2\x80\xA9 \xE2\x80\xAF", "\xE2\x80\xA9 \xE2\x80\xAF"},
        {"bad \xFF\xC2", "bad \\xFF\\xC2", "bad \\xFF\\xC2"},
        {"lone\r", "lone\\r", "lone\\r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.text;
        EXPECT_EQ(VisibleText(c.text, LineBreaks::Keep), c.shownKeepingLineBreaks) << c.text;
    }
}

TEST(VisibleText, PrefixNeverSplitsAnEscapeOrACharacter) {
    const struct {
        std::string text;
        std::size_t units;
        std::string shown;
        bool complete;
    } cases[] = {
        {"ab\x1b"
         "cd",
         3, "ab", false},
        {"ab\x1b"
         "cd",
         4, "ab\\e", false},
        {"ab\x1b"
         "cd",
         6, "ab\\ecd", true},
        {"a\xC2\x9B", 6, "a", false},
        {"a\xC2\x9B", 7, "a\\u009B", true},
        {"a\xF0\x9F\x98\x80", 2, "a", false},
        {"a\xF0\x9F\x98\x80", 3, "a\xF0\x9F\x98\x80", true},
        {"", 0, "", true},
    };
    for (const auto& c : cases) {
        // Appended after what the text holds already, counting the units of what it appends.
        std::string out = "\xE2\x94\x82";
        // No row expects 99, so a count left unwritten fails, also for the empty text.
        std::size_t shown = 99;
        EXPECT_EQ(AppendVisiblePrefix(out, c.text, c.units, shown), c.complete) << c.text << " " << c.units;
        EXPECT_EQ(out, "\xE2\x94\x82" + c.shown) << c.text << " " << c.units;
        EXPECT_EQ(shown, Unicode::Utf16Length(c.shown)) << c.text << " " << c.units;
    }
}

// Plain text is passed on in runs of several bytes at a time: a single byte to escape is found
// wherever it stands in a run, whatever its value.
TEST(VisibleText, FindsEachByteToEscapeAtEveryPlaceOfARun) {
    for (int byte = 0; byte < 0x100; ++byte) {
        // Seventeen is no multiple of 2, 4, 8 or 16, so runs of those sizes leave a last byte
        // over, which is tested too.
        for (std::size_t at = 0; at < 17; ++at) {
            std::string text(17, 'a');
            text[at] = static_cast<char>(byte);
            // A byte from 0x80 up has only ASCII letters beside it here, so it is never valid
            // UTF-8 and must be escaped like a control.
            const bool shown = byte >= 0x20 && byte < 0x7F;
            EXPECT_EQ(VisibleText(text) == text, shown) << "byte " << byte << " at " << at;
        }
    }
}
