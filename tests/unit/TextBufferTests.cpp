#include <gtest/gtest.h>

#include "Korvane.Cli/output/TextBuffer.h"

using Korvane::Cli::Output::BlockSize;
using Korvane::Cli::Output::OutputTarget;
using Korvane::Cli::Output::TextBuffer;
namespace SmallText = Korvane::Cli::Output::SmallText;

// Pieces and blank runs of every length around the sizes copied without a call, across the
// string's growth, after what the string held: the string ends as the plain concatenation.
TEST(TextBuffer, AppendsLikeTheString) {
    std::string text = "kept", expected = "kept";
    {
        TextBuffer buffer(text);
        for (int round = 0; round < 40; ++round) {
            for (std::size_t size = 0; size <= 40; ++size) {
                std::string piece(size, 'a');
                for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>('a' + (i + size) % 26);
                buffer.Append(piece);
                buffer.Append('|');
                buffer.AppendBlanks(size + round % 3);
                expected += piece + '|' + std::string(size + round % 3, ' ');
            }
        }
        buffer.Insert(4, "? ");
        expected.insert(4, "? ");
        buffer.Append("end");
        expected += "end";
        EXPECT_EQ(buffer.View(), expected);
    }
    EXPECT_EQ(text, expected);
}

// A full block is handed on and the buffer starts again; less than a block stays.
TEST(TextBuffer, HandsOnFullBlocks) {
    std::string written, text;
    OutputTarget out(written);
    TextBuffer buffer(text);
    buffer.AppendBlanks(BlockSize - 1);
    buffer.WriteFullBlock(&out);
    EXPECT_EQ(written.size(), 0u);
    buffer.Append('y');
    buffer.WriteFullBlock(nullptr);
    EXPECT_EQ(buffer.Size(), BlockSize);
    buffer.WriteFullBlock(&out);
    EXPECT_EQ(written, std::string(BlockSize - 1, ' ') + 'y');
    EXPECT_EQ(buffer.Size(), 0u);
    buffer.Append("rest");
    buffer.Flush(out);
    EXPECT_EQ(written.substr(BlockSize), "rest");
}

// Texts of every length up to past the sizes compared without a call, equal or differing in one
// byte anywhere.
TEST(TextBuffer, ComparesShortTextsByteForByte) {
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string a(size, 'n');
        EXPECT_TRUE(SmallText::Equal(a, std::string(size, 'n')));
        EXPECT_FALSE(SmallText::Equal(a, a + 'n'));
        for (std::size_t i = 0; i < size; ++i) {
            std::string b = a;
            b[i] = 'm';
            EXPECT_FALSE(SmallText::Equal(a, b)) << size << " " << i;
        }
    }
}
