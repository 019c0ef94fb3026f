#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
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

// A character inserted into a string, and how a writer writes it between quotation marks.
struct Escaped {
    std::string_view inserted, escaped;
};

// A writer's quoting test and escapes look at several bytes at a time: at every place, each of
// `quoted` gets the string quoted and written as its escape, each of `raw` leaves it as it is,
// and a no-break space (white space beyond ASCII) gets it quoted only at either end.
// `write(text)` answers what the writer makes of the string, `lineEnd` after it.
template <typename Write>
void ExpectQuotingAtEveryPlace(Write write, std::initializer_list<Escaped> quoted,
                               std::initializer_list<std::string_view> raw, std::string_view lineEnd) {
    const std::string end(lineEnd);
    for (std::size_t place = 0; place <= ScannedPieces.size(); ++place) {
        for (const Escaped& c : quoted)
            EXPECT_EQ(write(InsertedAt(place, c.inserted)), Quoted(InsertedAt(place, c.escaped)) + end)
                << InsertedAt(place, c.inserted);
        for (const std::string_view r : raw)
            EXPECT_EQ(write(InsertedAt(place, r)), InsertedAt(place, r) + end) << InsertedAt(place, r);
        const std::string nbsp = InsertedAt(place, "\xC2\xA0");
        const bool atEnd = place == 0 || place == ScannedPieces.size();
        EXPECT_EQ(write(nbsp), (atEnd ? Quoted(nbsp) : nbsp) + end) << place;
    }
}

}  // namespace Korvane::Tests
