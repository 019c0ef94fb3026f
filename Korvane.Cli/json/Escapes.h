#pragma once

#include <array>

// What the reader and the writer share about escapes inside JSON strings.
namespace Korvane::Cli::Json::Escapes {

// The character each two-character escape stands for, by its letter; 0 for no such escape.
inline constexpr auto ShortEscapes = [] {
    std::array<char, 128> escapes{};
    escapes['"'] = '"';
    escapes['\\'] = '\\';
    escapes['/'] = '/';
    escapes['b'] = '\b';
    escapes['f'] = '\f';
    escapes['n'] = '\n';
    escapes['r'] = '\r';
    escapes['t'] = '\t';
    return escapes;
}();

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace Korvane::Cli::Json::Escapes
