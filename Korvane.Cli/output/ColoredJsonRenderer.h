#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// Colours indented JSON by token kind. A scanner, not a parser: it trusts its input to be
// the program's own well-formed JSON.
class ColoredJsonRenderer {
  public:
    ColoredJsonRenderer() = delete;

    // Prints the coloured text and a line end.
    static void Render(std::string_view indentedJson, OutputTarget& out = OutputTarget::Console());

    // The same for indented JSON that arrives in pieces, each ending between two tokens.
    class Stream {
      public:
        explicit Stream(OutputTarget& out);
        void Write(std::string_view piece);
        // Prints what is left and the line end.
        void Finish();

      private:
        struct Container {
            bool isObject;
            bool expectName;
        };
        OutputTarget& out_;
        std::string buffer_;
        std::vector<Container> stack_{{false, false}};
    };
};

}  // namespace Korvane::Cli::Output
