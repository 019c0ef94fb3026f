#include "Korvane.Cli/platform/VisibleText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Platform {

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

// Bytes that may start something to escape; text without them is shown as it is.
bool MayNeedEscape(unsigned char byte) {
    return byte < 0x20 || byte >= 0x7F;
}

// Appends the escape of one control character or invalid byte.
void AppendEscape(std::string& out, char32_t c, bool validCharacter) {
    if (!validCharacter) {
        out.append("\\x").push_back(Hex[(c >> 4) & 0xF]);
        out.push_back(Hex[c & 0xF]);
        return;
    }
    switch (c) {
        case 0x1B:
            out.append("\\e");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\t':
            out.append("\\t");
            return;
        default:
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(Hex[(c >> shift) & 0xF]);
    }
}

// The shared walk: appends the visible form while it fits in `units`, counting the units in
// `shown`; answers whether all fitted.
bool AppendVisible(std::string& out, std::string_view text, LineBreaks lineBreaks, std::size_t units,
                   std::size_t& shown) {
    shown = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // Plain ASCII, the common case, goes as a run.
        const std::size_t run = ShownAsItIsEnd(text, pos);
        if (run > pos) {
            const std::size_t fit = std::min(run - pos, units - shown);
            out.append(text.data() + pos, fit);
            shown += fit;
            if (fit < run - pos) return false;
            pos = run;
            continue;
        }
        // One character that is not plain ASCII, or a byte that is not UTF-8.
        const std::size_t start = pos;
        const auto lead = static_cast<unsigned char>(text[pos]);
        bool valid;
        const char32_t c = Unicode::DecodeUtf8(text, pos, valid);
        const bool lineBreak = lineBreaks == LineBreaks::Keep &&
                               (c == '\n' || (c == '\r' && pos < text.size() && text[pos] == '\n'));
        const std::size_t mark = out.size();
        std::size_t width;
        if (!valid || (IsTerminalControl(c) && !lineBreak)) {
            AppendEscape(out, valid ? c : lead, valid);
            width = out.size() - mark;
        } else {
            out.append(text.data() + start, pos - start);
            width = lineBreak ? 0 : (c > 0xFFFF ? 2 : 1);
        }
        if (shown + width > units) {
            out.resize(mark);
            return false;
        }
        shown += width;
    }
    return true;
}

}  // namespace

// Eight bytes at a time while no byte of the eight is below 0x20, 0x7F or above, then one at a time.
std::size_t ShownAsItIsEnd(std::string_view text, std::size_t pos) {
    constexpr std::uint64_t Ones = 0x0101010101010101, High = 0x8080808080808080;
    for (std::uint64_t word; text.size() - pos >= 8; pos += 8) {
        std::memcpy(&word, text.data() + pos, 8);
        const std::uint64_t del = word ^ (Ones * 0x7F);
        if (((word | ((word - Ones * 0x20) & ~word) | ((del - Ones) & ~del)) & High) != 0) break;
    }
    while (pos < text.size() && !MayNeedEscape(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos;
}

bool IsTerminalControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string VisibleText(std::string_view text, LineBreaks lineBreaks) {
    std::string out;
    out.reserve(text.size());
    AppendVisibleText(out, text, lineBreaks);
    return out;
}

void AppendVisibleText(std::string& out, std::string_view text, LineBreaks lineBreaks) {
    std::size_t shown;
    AppendVisible(out, text, lineBreaks, std::numeric_limits<std::size_t>::max(), shown);
}

bool AppendVisiblePrefix(std::string& out, std::string_view text, std::size_t units, std::size_t& shown) {
    return AppendVisible(out, text, LineBreaks::Escape, units, shown);
}

}  // namespace Korvane::Cli::Platform
