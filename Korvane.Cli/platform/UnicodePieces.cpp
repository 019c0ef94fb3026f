#include "Korvane.Cli/platform/Unicode.h"

#include <algorithm>
#include <vector>

#include "Korvane.Cli/platform/RunAtOnce.h"

// The work on long texts that is shared among threads. Kept apart from the character functions,
// which need neither threads nor signals, so that those build on their own on any platform.
namespace Korvane::Cli::Platform::Unicode {

bool IsValidUtf8(std::string_view text, const PiecePlan& plan) {
    const std::size_t count = PieceCount(text.size(), plan);
    if (count == 1) return IsValidUtf8(text);
    // Each cut moves on to the first byte that does not continue a sequence. In valid text a
    // character starts there, so every piece is valid; in text that is not, the piece that holds
    // the first fault is read from a character's start up to it, and fails.
    std::vector<std::size_t> cuts(count + 1, text.size());
    cuts[0] = 0;
    for (std::size_t i = 1; i < count; ++i) {
        std::size_t cut = std::max(cuts[i - 1], i * (text.size() / count));
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
        cuts[i] = cut;
    }
    std::vector<char> valid(count);  // not vector<bool>: each thread writes a byte of its own
    RunAtOnce(count,
              [&](std::size_t i) { valid[i] = IsValidUtf8(text.substr(cuts[i], cuts[i + 1] - cuts[i])); });
    return std::all_of(valid.begin(), valid.end(), [](char pieceValid) { return pieceValid != 0; });
}

}  // namespace Korvane::Cli::Platform::Unicode
