#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli::Input {

// Every failure of the TOON reader; what() is the message to show.
class ToonFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads TOON (what ToonWriter writes, plus '|' and tab delimiters, quoted field names and
// hand-written dotted keys) into JSON text.
class ToonReader {
  public:
    ToonReader() = delete;

    struct Line {
        std::size_t Indent;        // leading blanks / 2
        std::string_view Content;  // the rest of the line, trailing white space kept
    };

    // Indented JSON text; throws ToonFormatError on malformed input.
    static std::string ToJson(std::string_view text);
    // The non-blank lines; their contents point into `text`.
    static std::vector<Line> Tokenize(std::string_view text);
    // Whether the token reads as a number: a 64-bit integer or a floating-point number with an
    // optional sign, NaN and Infinity included. The writer quotes such strings.
    static bool IsNumberToken(std::string_view token);
    // Throws ToonFormatError("Invalid TOON: " + message) unless the condition holds. The message
    // comes in pieces (texts and counts) that are joined only on failure, since checks run per row.
    template <typename... Pieces>
    static void Expect(bool condition, const Pieces&... message) {
        if (condition) return;
        std::string text = "Invalid TOON: ";
        (AppendPiece(text, message), ...);
        throw ToonFormatError(text);
    }

  private:
    struct Node;
    class Parser;
    struct Field {
        std::string_view Key;   // trimmed
        std::string_view Rest;  // starts with ':' or '['
    };

    static std::optional<Field> TrySplitField(std::string_view content);
    static std::vector<std::string> ParseKeyPath(std::string_view key);
    static void AssignPath(Node& object, const std::vector<std::string>& segments, Node value);
    static Json::Value ParseScalarToken(std::string_view token);
    static std::string UnquoteToken(std::string_view token);
    // Appends the string that opens at `open` and answers the index after its closing quote.
    static std::size_t ReadQuoted(std::string_view text, std::size_t open, std::string& out);
    static std::vector<std::string_view> SplitDelimited(std::string_view text, char delimiter);
    static void AppendPiece(std::string& out, std::string_view piece) { out += piece; }
    static void AppendPiece(std::string& out, std::size_t count) { out += std::to_string(count); }
};

}  // namespace Korvane::Cli::Input
