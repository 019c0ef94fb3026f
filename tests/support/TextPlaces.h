#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Tests {

// Writers scan several bytes at a time; a character tried at every place of this text (ASCII
// with two-byte characters among it) meets each position within a step and both ends.
inline const std::vector<std::string> ScannedPieces = {"a", "b", "c", "\xC3\xA9", "d",
                                                       "e", "f", "g", "\xC3\x9F", "h"};

// The pieces with `inserted` before piece `place`, or after the last when `place` is their count.
inline std::string InsertedAt(std::size_t place, std::string_view inserted) {
    std::string text;
    for (std::size_t i = 0; i <= ScannedPieces.size(); ++i) {
        if (i == place) text += inserted;
        if (i < ScannedPieces.size()) text += ScannedPieces[i];
    }
    return text;
}

// The text between quotation marks.
inline std::string Quoted(std::string text) {
    text.insert(0, 1, '"');
    text.push_back('"');
    return text;
}

}  // namespace Korvane::Tests
