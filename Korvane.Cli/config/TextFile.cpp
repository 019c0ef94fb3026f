#include "Korvane.Cli/config/TextFile.h"

#include <algorithm>

#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config {

namespace {

namespace Unicode = Platform::Unicode;

struct WideEncoding {
    // The UTF-32 marks contain zero bytes, so the table gives their length; a view made from the
    // bare literal would end at the first zero.
    std::string_view byteOrderMark;
    std::size_t unitSize;
    bool bigEndian;
};

// UTF-32 LE before UTF-16 LE: its mark begins with the other's.
constexpr WideEncoding WideEncodings[] = {
    {{"\xFF\xFE\x00\x00", 4}, 4, false},
    {{"\x00\x00\xFE\xFF", 4}, 4, true},
    {"\xFF\xFE", 2, false},
    {"\xFE\xFF", 2, true},
};

char32_t ReadUnit(std::string_view bytes, std::size_t pos, const WideEncoding& encoding) {
    char32_t unit = 0;
    for (std::size_t i = 0; i < encoding.unitSize; ++i) {
        // Visits the most significant byte first in either order: little-endian 41 00 is read at
        // index 1, then 0, giving 0x0041.
        const std::size_t index = encoding.bigEndian ? i : encoding.unitSize - 1 - i;
        unit = (unit << 8) | static_cast<unsigned char>(bytes[pos + index]);
    }
    return unit;
}

// Decodes UTF-16 or UTF-32 to UTF-8; unpaired surrogates and a truncated last unit become U+FFFD.
std::string DecodeWide(std::string_view bytes, const WideEncoding& encoding) {
    std::string text;
    const std::size_t size = encoding.unitSize;
    for (std::size_t pos = 0; pos < bytes.size(); pos += size) {
        if (pos + size > bytes.size()) {
            Unicode::AppendUtf8(text, Unicode::ReplacementCharacter);
            break;
        }
        char32_t cp = ReadUnit(bytes, pos, encoding);
        if (size == 2 && cp >= 0xD800 && cp <= 0xDBFF && pos + 2 * size <= bytes.size()) {
            const char32_t low = ReadUnit(bytes, pos + size, encoding);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
                // in `pos` keeps the low half from being decoded again.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                pos += size;
            }
        }
        Unicode::AppendUtf8(text, cp);
    }
    return text;
}

std::string DecodeText(std::string_view bytes) {
    for (const WideEncoding& encoding : WideEncodings) {
        if (bytes.starts_with(encoding.byteOrderMark)) {
            return DecodeWide(bytes.substr(encoding.byteOrderMark.size()), encoding);
        }
    }
    if (bytes.starts_with(Unicode::Utf8ByteOrderMark)) bytes.remove_prefix(Unicode::Utf8ByteOrderMark.size());
    return std::string(bytes);
}

}  // namespace

bool StartsWithByteOrderMark(std::string_view bytes) {
    return bytes.starts_with(Unicode::Utf8ByteOrderMark) ||
           std::ranges::any_of(WideEncodings, [bytes](const WideEncoding& encoding) {
               return bytes.starts_with(encoding.byteOrderMark);
           });
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
    const std::string text = DecodeText(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines in the middle are kept, but a final line end adds none: "a\n\nb\n" gives "a", ""
    // and "b".
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // The comparison is cut short at the end of the text, so a CR as last character counts as
        // one.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

}  // namespace Korvane::Cli::Config
