#pragma once

#include <string_view>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// Indented JSON coloured by token kind for a terminal, each token coloured as it is written.
class ColoredJsonRenderer {
  public:
    ColoredJsonRenderer() = delete;

    // What each kind of token is written in.
    static constexpr Json::TokenColors Colors{
        .bracket = "\x1b[37m",
        .name = "\x1b[34m",
        .string = "\x1b[32m",
        .number = "\x1b[36m",
        .boolean = "\x1b[33m",
        .null = "\x1b[90m",
        .reset = "\x1b[0m",
    };

    // A document that Json::Validate accepted, and a line end.
    static void WriteValid(std::string_view validText, OutputTarget& out);
    // A tree, and a line end.
    static void Write(const Json::Value& root, OutputTarget& out);
};

}  // namespace Korvane::Cli::Output
