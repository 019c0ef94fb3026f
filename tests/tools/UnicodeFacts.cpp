// Prints what the program's character functions answer for every code point, so that two builds
// (Linux and Windows, say) can be compared: by default one line a function with how many code
// points it holds for or changes and a digest of all its answers; with --list, one line a code
// point whose answers are not those of an unassigned one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Korvane.Cli/platform/Unicode.h"

namespace Unicode = Korvane::Cli::Platform::Unicode;

namespace {

constexpr char32_t CodePoints = 0x110000;

// FNV-1a, 64 bits: the same on every platform and compiler.
class Digest {
  public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            state_ ^= static_cast<unsigned char>(c);
            state_ *= 0x100000001B3u;
        }
        // The length too, so that answers of different lengths cannot run into each other.
        for (std::size_t n = bytes.size(), i = 0; i < sizeof n; ++i, n >>= 8) {
            state_ ^= n & 0xFF;
            state_ *= 0x100000001B3u;
        }
    }
    std::uint64_t Value() const { return state_; }

  private:
    std::uint64_t state_ = 0xCBF29CE484222325u;
};

struct Answers {
    bool whiteSpace, letter, letterOrDigit;
    std::string character, upper, lower;
};

Answers AnswersFor(char32_t c) {
    Answers a{Unicode::IsWhiteSpace(c), Unicode::IsLetter(c), Unicode::IsLetterOrDigit(c), {}, {}, {}};
    // Case mapping is asked of text; a surrogate cannot be UTF-8 and goes in as U+FFFD.
    Unicode::AppendUtf8(a.character, c);
    a.upper = Unicode::ToUpperInvariant(a.character);
    a.lower = Unicode::ToLowerInvariant(a.character);
    return a;
}

std::string Hex(std::string_view utf8) {
    std::string out;
    char buffer[16];
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : "+",
                      static_cast<unsigned>(Unicode::DecodeUtf8(utf8, pos)));
        out += buffer;
    }
    return out;
}

void PrintList() {
    for (char32_t c = 0; c < CodePoints; ++c) {
        const Answers a = AnswersFor(c);
        if (!a.whiteSpace && !a.letter && !a.letterOrDigit && a.upper == a.character &&
            a.lower == a.character)
            continue;
        std::printf("%04X %c%c%c %s %s\n", static_cast<unsigned>(c), a.whiteSpace ? 'W' : '-',
                    a.letter ? 'L' : '-', a.letterOrDigit ? 'A' : '-', Hex(a.upper).c_str(),
                    Hex(a.lower).c_str());
    }
}

void PrintDigests() {
    struct Fact {
        explicit Fact(const char* name) : function(name) {}
        const char* function;
        std::size_t count = 0;
        Digest digest;
    } facts[] = {Fact("IsWhiteSpace"), Fact("IsLetter"), Fact("IsLetterOrDigit"), Fact("ToUpperInvariant"),
                 Fact("ToLowerInvariant")};
    const auto add = [](Fact& fact, bool holds) {
        fact.count += holds;
        fact.digest.Add(holds ? "1" : "0");
    };
    const auto addMapping = [](Fact& fact, const std::string& mapped, const std::string& character) {
        fact.count += mapped != character;
        fact.digest.Add(mapped);
    };
    for (char32_t c = 0; c < CodePoints; ++c) {
        const Answers a = AnswersFor(c);
        add(facts[0], a.whiteSpace);
        add(facts[1], a.letter);
        add(facts[2], a.letterOrDigit);
        addMapping(facts[3], a.upper, a.character);
        addMapping(facts[4], a.lower, a.character);
    }
    std::printf("function count digest (code points U+0000..U+10FFFF; count: where it holds or changes)\n");
    for (const Fact& fact : facts)
        std::printf("%s %llu %016llX\n", fact.function, static_cast<unsigned long long>(fact.count),
                    static_cast<unsigned long long>(fact.digest.Value()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        PrintList();
    } else if (argc == 1) {
        PrintDigests();
    } else {
        std::fprintf(stderr, "usage: %s [--list]\n", argv[0]);
        return 2;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
