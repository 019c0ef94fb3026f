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
        // Copies the bytes into the block, handing the block on first when they do not fit.
        void Put(std::string_view bytes);
        // The token between its colour and the reset, copied in the same way.
        void PutColored(std::string_view color, std::string_view token);
        // Hands on what the block holds.
        void Flush();

        OutputTarget& out_;
        std::string block_;  // of a fixed size, the first `used_` bytes written
        std::size_t used_ = 0;
        std::vector<Container> stack_{{false, false}};
    };
};

}  // namespace Korvane::Cli::Output
