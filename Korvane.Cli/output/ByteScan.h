#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Korvane::Cli::Output {

// What a writer's scan makes of each byte value; 0 is a byte it passes over.
using ByteClasses = std::array<std::uint8_t, 0x100>;

// The position of the first byte at or after `pos` whose class is not 0, or the text's size.
// Most texts a writer scans hold no such byte: four bytes are looked up per step, so that the
// loop costs about one test per four bytes rather than one per byte.
inline std::size_t FindClassed(std::string_view text, std::size_t pos, const ByteClasses& classes) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    while (pos + 4 <= size && (classes[bytes[pos]] | classes[bytes[pos + 1]] | classes[bytes[pos + 2]] |
                               classes[bytes[pos + 3]]) == 0)
        pos += 4;
    while (pos < size && classes[bytes[pos]] == 0) ++pos;
    return pos;
}

// The bytes a quoted YAML or TOON string does not hold as they stand: all but printable ASCII
// other than the quotation mark and the backslash.
inline constexpr ByteClasses EscapedInQuotes = [] {
    ByteClasses escaped{};
    for (std::size_t c = 0; c < 0x100; ++c) escaped[c] = c < 0x20 || c >= 0x7F;
    escaped['"'] = escaped['\\'] = 1;
    return escaped;
}();

}  // namespace Korvane::Cli::Output
