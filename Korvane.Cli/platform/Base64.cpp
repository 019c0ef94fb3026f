/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time, through one
 * 24-bit group filled from the high end. Both directions share the alphabet, from which the
 * decoding table is built at compile time, so they cannot disagree.
 */
#include "Korvane.Cli/platform/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Korvane::Cli::Platform {

namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by unsigned byte; -1 marks a character outside the alphabet, '=' included.
constexpr std::array<signed char, 256> Base64Values = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < Alphabet.size(); ++i)
        values[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
    return values;
}();

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        // A group of count bytes fills count + 1 characters, the rest is '='. The single byte 0x4D
        // makes the group 0x4D0000, sextets 19 and 16, hence "TQ==".
        for (std::size_t j = 0; j < 4; ++j)
            text.push_back(j <= count ? Alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=');
    }
    return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int sextets = 0, padding = 0;
    bool ended = false;  // a padded group ends the data
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (ended) return std::nullopt;
        if (c == '=') {
            // Padding fills the last one or two places of a group.
            if (sextets + padding < 2) return std::nullopt;
            ++padding;
        } else {
            const int value = Base64Values[static_cast<unsigned char>(c)];
            if (value < 0 || padding > 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(value);
            ++sextets;
        }
        if (sextets + padding < 4) continue;
        // Moves the sextets up to where a full group has them: "TQ==" gives 0x4D0, shifted by 12
        // to 0x4D0000, of which one byte is kept.
        group <<= 6 * padding;
        const char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                                 static_cast<char>(group)};
        bytes.append(decoded, static_cast<std::size_t>(3 - padding));
        ended = padding > 0;
        group = 0;
        sextets = padding = 0;
    }
    // An unfinished group, such as "TQ" without its padding, is refused; empty text decodes to no
    // bytes.
    if (sextets + padding != 0) return std::nullopt;
    return bytes;
}

}  // namespace Korvane::Cli::Platform
