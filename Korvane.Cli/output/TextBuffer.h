#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// Writers copy and compare mostly short texts (names, small values): moves of a fixed size,
// which need no call, cover up to 16 bytes; two of them overlap for the sizes between.
namespace SmallText {

template <typename Word>
Word Load(const char* from) {
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

inline void Copy(char* to, std::string_view text) {
    const std::size_t size = text.size();
    const char* from = text.data();
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else {
        for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }
}

inline bool Equal(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    if (size > 16) return a == b;
    const char *x = a.data(), *y = b.data();
    if (size >= 8)
        return Load<std::uint64_t>(x) == Load<std::uint64_t>(y) &&
               Load<std::uint64_t>(x + size - 8) == Load<std::uint64_t>(y + size - 8);
    if (size >= 4)
        return Load<std::uint32_t>(x) == Load<std::uint32_t>(y) &&
               Load<std::uint32_t>(x + size - 4) == Load<std::uint32_t>(y + size - 4);
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

}  // namespace SmallText

// Text appended to a string through a count of the bytes used, the string itself kept at least
// that large: a writer appends a few bytes per value, and each append is then a compare and a
// copy here rather than a call into the string. The string holds exactly the text once the
// buffer is gone.
class TextBuffer {
  public:
    // Appends to what `text` holds.
    explicit TextBuffer(std::string& text) : text_(text), used_(text.size()) {}
    // Writes from the start of `room`, whose size stays as it is, or as it grows, for the next
    // text written there: a string that takes one text after another is then neither grown nor
    // filled again for each. The text is View() while the buffer lives.
    struct KeepRoom {};
    TextBuffer(std::string& room, KeepRoom) : text_(room), used_(0), keepRoom_(true) {}
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() {
        if (!keepRoom_) text_.resize(used_);
    }

    std::size_t Size() const { return used_; }
    // The text so far, valid until the next append.
    std::string_view View() const { return {text_.data(), used_}; }
    char& operator[](std::size_t pos) { return text_[pos]; }

    void Append(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Append(std::string_view piece) {
        SmallText::Copy(Room(piece.size()), piece);
        used_ += piece.size();
    }
    void AppendBlanks(std::size_t count) {
        static constexpr std::string_view Blanks = "                                ";
        char* at = Room(count);
        used_ += count;
        for (; count > Blanks.size(); count -= Blanks.size(), at += Blanks.size())
            SmallText::Copy(at, Blanks);
        SmallText::Copy(at, Blanks.substr(0, count));
    }
    void Insert(std::size_t pos, std::string_view piece) {
        text_.resize(used_);
        text_.insert(pos, piece);
        used_ = text_.size();
    }

    // Hands the text on to `out`, when there is one, once it holds a full block, and empties it.
    void WriteFullBlock(OutputTarget* out) {
        if (out != nullptr && used_ >= BlockSize) Flush(*out);
    }
    // Hands all of the text on to `out` and empties it.
    void Flush(OutputTarget& out) {
        out.Write(View());
        used_ = 0;
    }

  private:
    char* Room(std::size_t size) {
        if (text_.size() - used_ < size) [[unlikely]]
            text_.resize(std::max(used_ + size, 2 * text_.size() + 256));
        return text_.data() + used_;
    }
    std::string& text_;
    std::size_t used_;
    const bool keepRoom_ = false;
};

}  // namespace Korvane::Cli::Output
