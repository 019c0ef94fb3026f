#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Platform::Console {

// Appends a piece of standard input read by ReadToEnd; throws std::runtime_error once the whole
// would hold more than `maxBytes`.
void AppendBoundedInput(std::string& text, std::string_view piece, std::size_t maxBytes);

}  // namespace Korvane::Cli::Platform::Console

// Keys from standard input read as bytes, as a terminal or a pipe sends them: the decoding is
// shared, the two reads under it are each platform's.
namespace Korvane::Cli::Platform::Console::Bytes {

// The next byte of standard input, or -1 at its end; throws std::runtime_error when standard
// input cannot be read.
int Read();
// Whether another byte arrives within the short wait that tells an escape sequence from a lone
// Escape: a terminal sends a sequence in one piece.
bool Follows();

// One key: the escape sequence of an arrow or function key consumed whole and reported as a key
// without a character, Escape alone as U+001B, Alt with a key as the key. None at end of input.
std::optional<KeyPress> ReadKey();

}  // namespace Korvane::Cli::Platform::Console::Bytes
