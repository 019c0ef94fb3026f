#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from outside (service answers, files, the command line) on its way to a terminal: every
// character that a terminal would act on instead of showing becomes a visible escape, so that
// no record can move the cursor, erase lines, set the title or the clipboard, or reorder text.
namespace Korvane::Cli::Platform {

// Whether a line break in the text stays one (forms that write line breaks themselves) or is
// shown as an escape too.
enum class LineBreaks { Escape, Keep };

// C0 controls, DEL, C1 controls (U+0080 to U+009F) and the bidirectional embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069).
bool IsTerminalControl(char32_t c);

// The text with each such character shown as \e, \r, \n or \t, or else as \u and four
// upper-case hexadecimal digits, and each byte that is not UTF-8 as \x and two. With
// LineBreaks::Keep a line feed, alone or after a carriage return, stays as it is.
std::string VisibleText(std::string_view text, LineBreaks lineBreaks = LineBreaks::Escape);
// The same, appended to `out`.
void AppendVisibleText(std::string& out, std::string_view text, LineBreaks lineBreaks = LineBreaks::Escape);

// The end of the run of bytes from `pos` that show as they are: printable ASCII.
std::size_t ShownAsItIsEnd(std::string_view text, std::size_t pos = 0);

// Appends the visible form of the longest start of the text that takes at most `units` UTF-16
// code units as shown; it never splits a character or an escape. Answers whether all of the
// text fitted; `shown` takes the code units appended.
bool AppendVisiblePrefix(std::string& out, std::string_view text, std::size_t units, std::size_t& shown);

}  // namespace Korvane::Cli::Platform
