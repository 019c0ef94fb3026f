#pragma once

#include <string>
#include <string_view>

namespace Korvane::Cli::Input {

// A YAML document as compact JSON text: scalars are typed by their text (quoted ones stay
// strings), aliases and merge keys are written in full. Throws std::runtime_error with the
// reader's message and place on malformed input, a duplicate key or a document too large.
std::string YamlToJson(std::string_view text);

}  // namespace Korvane::Cli::Input
