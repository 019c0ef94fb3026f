#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Where the formatters write: the buffered standard output, or a string that captures the
// text together with the terminal width it pretends to have (so layouts can be checked
// without touching the real stdout).
namespace Korvane::Cli::Output {

class OutputTarget {
  public:
    // Standard output; its width is the terminal's, none when redirected.
    static OutputTarget& Console();
    explicit OutputTarget(std::string& capture, std::optional<int> terminalWidth = std::nullopt)
        : capture_(&capture), width_(terminalWidth) {}
    // Text on its way to `terminal` with every character that a terminal acts on shown as an
    // escape, line breaks kept.
    static OutputTarget ShownOn(OutputTarget& terminal);

    void Write(std::string_view text);
    // Writes the text and the platform line end.
    void WriteLine(std::string_view text = {});
    // The width of the terminal the text goes to, or none when it goes to a file or pipe.
    std::optional<int> TerminalWidth() const;
    // Whether the text goes to a terminal (a capture pretends so when it has a width).
    bool IsTerminal() const;

  private:
    OutputTarget() = default;
    OutputTarget* shownOn_ = nullptr;
    std::string* capture_ = nullptr;
    std::optional<int> width_;
};

// Output is handed on in blocks of about this size.
inline constexpr std::size_t BlockSize = 64 * 1024;

// Hands the buffer on to `out`, when there is one, once it holds a full block, and empties it.
void WriteFullBlock(std::string& buffer, OutputTarget* out);

}  // namespace Korvane::Cli::Output
