#pragma once

#include <string_view>

#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// Colours indented JSON by token kind. A scanner, not a parser: it trusts its input to be
// the program's own well-formed JSON.
class ColoredJsonRenderer {
  public:
    ColoredJsonRenderer() = delete;

    // Prints the coloured text and a line end.
    static void Render(std::string_view indentedJson, OutputTarget& out = OutputTarget::Console());
};

}  // namespace Korvane::Cli::Output
