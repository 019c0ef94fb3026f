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

    // Prints indented JSON that arrives in pieces, each ending between two tokens, coloured,
    // and a line end.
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
