#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Korvane.Cli/json/Escapes.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/RunAtOnce.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Json {

namespace {

namespace Unicode = Platform::Unicode;
using Escapes::HexDigit;
using Escapes::ShortEscapes;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    // Most bytes are above the blank: one test for them.
    return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

const char* SkipDigits(const char* p, const char* end) {
    // Eight bytes at a time: as the digits become 0-9, every other byte becomes 0x0A or more and,
    // with 0x76 added, sets its high bit. A carry out of a byte only reaches those after it.
    constexpr std::uint64_t zeros = 0x3030303030303030, offsets = 0x7676767676767676,
                            highs = 0x8080808080808080;
    for (std::uint64_t word; std::endian::native == std::endian::little && end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        const std::uint64_t values = word ^ zeros;
        const std::uint64_t others = ((values + offsets) | values) & highs;
        if (others != 0) return p + __builtin_ctzll(others) / 8;
    }
    while (p != end && IsDigit(*p)) ++p;
    return p;
}

// Where the number token at `p` ends. On a fault, `fault` says what is wrong and the answer
// is where.
[[gnu::always_inline]] inline const char* ScanNumber(const char* p, const char* end, const char*& fault) {
    fault = nullptr;
    if (p != end && *p == '-') ++p;
    if (p == end || !IsDigit(*p)) {
        fault = "expected a digit in the number";
        return p;
    }
    if (*p == '0') {
        if (++p != end && IsDigit(*p)) {
            fault = "a number cannot have a leading zero";
            return p;
        }
    } else {
        p = SkipDigits(p, end);
    }
    if (p != end && *p == '.') {
        if (++p == end || !IsDigit(*p)) {
            fault = "expected a digit after the decimal point";
            return p;
        }
        p = SkipDigits(p, end);
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        if (++p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !IsDigit(*p)) {
            fault = "expected a digit in the exponent";
            return p;
        }
        p = SkipDigits(p, end);
    }
    return p;
}

// Bytes at which a scan through a string has to stop: always the closing quote and an escape.
enum class Stops {
    Escapes,   // no more: text the reader accepted holds no other
    Controls,  // also a control character, not allowed unescaped
    Utf8,      // also every non-ASCII byte, checked as UTF-8
};

template <Stops S>
bool IsStringStop(unsigned char c) {
    return c == '"' || c == '\\' || (S != Stops::Escapes && c < 0x20) || (S == Stops::Utf8 && c >= 0x80);
}

// The stops of the reader, which checks the text: of UTF-8 as well, or of its grammar only.
template <bool CheckUtf8>
constexpr Stops CheckedStops = CheckUtf8 ? Stops::Utf8 : Stops::Controls;

#if defined(__SSE2__)
// Sixteen bytes at a time: the bulk of a document is string content.
template <Stops S>
[[gnu::always_inline]] inline const char* SkipPlain(const char* p, const char* end) {
    // With bit 1 flipped, the quote (0x22) becomes the blank (0x20), the control characters stay
    // below it and no other byte comes to or below it: one compare finds both. As signed bytes,
    // the non-ASCII ones are below it too.
    const __m128i quoteToBlank = _mm_set1_epi8(0x02), blank = _mm_set1_epi8(' '),
                  backslash = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i flipped = _mm_xor_si128(bytes, quoteToBlank);
        const __m128i stops = S == Stops::Escapes ? _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))
                              : S == Stops::Utf8  ? _mm_cmplt_epi8(flipped, _mm_set1_epi8(' ' + 1))
                                                  : _mm_cmpeq_epi8(_mm_min_epu8(flipped, blank), flipped);
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(stops, _mm_cmpeq_epi8(bytes, backslash))));
        if (mask != 0) {
            const char* stop = p + __builtin_ctz(mask);
            // Within the block, so before the end: the caller's test for the end then goes.
            if (stop >= end) __builtin_unreachable();
            return stop;
        }
    }
    while (p != end && !IsStringStop<S>(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The first byte from `p` on that is not a blank.
const char* SkipBlanks(const char* p, const char* end) {
    // A single blank (after a colon, say) is passed without a block; a run, as after a line
    // break of indented text, sixteen bytes at a time.
    if (p != end && IsSpace(*p)) ++p;
    if (p == end || static_cast<unsigned char>(*p) > ' ') return p;
    const __m128i space = _mm_set1_epi8(' '), lineFeed = _mm_set1_epi8('\n'),
                  carriageReturn = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blanks =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, lineFeed)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, tab)));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & 0xFFFFu;
        if (others != 0) return p + __builtin_ctz(others);
    }
    while (p != end && IsSpace(*p)) ++p;
    return p;
}
#else
// Whether any of the eight bytes is a stop byte, tested all at once.
template <Stops S>
bool HasStop(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // Exact as an "any byte" test; a byte of 0x80 or more never sets its own bit in below20.
    const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
    return ((S == Stops::Utf8 ? word & highs : 0) | (S != Stops::Escapes ? below20 : 0) |
            hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) != 0;
}

template <Stops S>
const char* SkipPlain(const char* p, const char* end) {
    for (std::uint64_t word; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (HasStop<S>(word)) break;
    }
    while (p != end && !IsStringStop<S>(static_cast<unsigned char>(*p))) ++p;
    return p;
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p != end && IsSpace(*p)) ++p;
    return p;
}
#endif

void AppendHex(std::string& out, unsigned value, int digits) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(hex[(value >> shift) & 0xF]);
}

// What reading a value answers while only checking.
struct Skipped {};

// What a piece of a list read on a thread of its own throws at a fault: its start was only a
// guess, so the fault is found again, and described, where the list is read in order.
struct PieceFault {};

// The quoted name that starts the object at `p`, as written, or none: the items of a list mostly
// start with the same name, which an object nested in an item mostly does not.
std::string_view FirstName(const char* p, const char* end) {
    constexpr std::size_t longest = 64;
    if (p == end || *p != '{') return {};
    const char* open = SkipBlanks(p + 1, end);
    if (open == end || *open != '"') return {};
    const auto rest = static_cast<std::size_t>(end - open - 1);
    const char* close = static_cast<const char*>(std::memchr(open + 1, '"', std::min(rest, longest)));
    if (close == nullptr || std::memchr(open, '\\', static_cast<std::size_t>(close - open)) != nullptr)
        return {};
    return {open, static_cast<std::size_t>(close + 1 - open)};
}

// The first place in [from, limit) that looks like the start of an item of a list of objects:
// a '{' after a comma after a '}', blanks between, that starts with `firstName` when that is
// some. Only a guess: it may lie in a string or in a list nested in an item.
const char* GuessItemStart(const char* listStart, const char* from, const char* limit, const char* end,
                           std::string_view firstName) {
    for (const char* comma = from; comma < limit; ++comma) {
        comma = static_cast<const char*>(std::memchr(comma, ',', static_cast<std::size_t>(limit - comma)));
        if (comma == nullptr) return nullptr;
        const char* before = comma;
        while (before > listStart && IsSpace(before[-1])) --before;
        if (before == listStart || before[-1] != '}') continue;
        const char* after = SkipBlanks(comma + 1, end);
        if (after != end && *after == '{' && (firstName.empty() || FirstName(after, end) == firstName))
            return after;
    }
    return nullptr;
}

// Recursive descent over the text. Items and members gather on stacks shared by all levels and
// move into a vector of the exact size when their container closes: a big list then holds no
// spare capacity. Without `Build` the reader only checks the text, allocating nothing, and can
// note where a list and each of its items begin and end; it is compiled apart, so that
// checking pays nothing for the tree. With `CheckUtf8` strings are checked as UTF-8.
template <bool Build, bool CheckUtf8>
class Reader {
  public:
    // What reading a value answers.
    using Node = std::conditional_t<Build, Value, Skipped>;

    // The list is an array at the top or, with `itemsMember`, the array that is the first member
    // named "items" of an object at the top: while checking, a long one is read in pieces at once
    // as `plan` says, and `list`, when given, gathers its bounds and its items'.
    Reader(std::string_view text, int maxDepth = MaxDepth, ListText* list = nullptr, bool itemsMember = false,
           const CheckPlan& plan = {})
        : begin_(text.data()),
          p_(begin_),
          end_(begin_ + text.size()),
          maxDepth_(maxDepth),
          list_(list),
          findItemsMember_(itemsMember),
          plan_(plan) {}

    Node ReadDocument() {
        SkipSpace();
        Node root = ReadRoot();
        SkipSpace();
        if (p_ != end_) Fail(p_, "unexpected " + Describe(p_) + " after the value");
        return root;
    }

  private:
    const char* begin_;
    const char* p_;
    const char* end_;
    const int maxDepth_;
    ListText* const list_;
    bool findItemsMember_;
    const CheckPlan plan_;
    // A piece of a list read from a guessed start: a fault throws PieceFault, undescribed.
    bool piece_ = false;
    std::vector<Value> items_;
    std::vector<Member> members_;
    std::string unescaped_;

    // What a container gathered on `stack` from `base` on, moved into a vector of its own.
    template <typename T>
    static std::vector<T> TakeFrom(std::vector<T>& stack, std::size_t base) {
        std::vector<T> taken(std::make_move_iterator(stack.begin() + static_cast<std::ptrdiff_t>(base)),
                             std::make_move_iterator(stack.end()));
        stack.resize(base);
        return taken;
    }

    // What `make` builds, made only when building.
    template <typename Make>
    static std::conditional_t<Build, std::invoke_result_t<Make>, Skipped> Made(Make&& make) {
        if constexpr (Build)
            return make();
        else
            return Skipped{};
    }

    [[gnu::always_inline]] void SkipSpace() {
        // Compact text has no blanks between its tokens: one test for it.
        if (p_ != end_ && static_cast<unsigned char>(*p_) <= ' ') p_ = SkipBlanks(p_, end_);
    }

    // `depth` is the number of containers around the value. Inlined into every container's loop,
    // so that only a nested container costs a call.
    [[gnu::always_inline]] Node ReadValue(int depth) {
        if (p_ == end_) FailFound(p_, "expected a value");
        switch (*p_) {
            case '{':
                return ReadObject(depth + 1);
            case '[':
                return ReadArray(depth + 1);
            case '"': {
                const std::string_view text = ReadString();
                return Made([text] { return Value::String(std::string(text)); });
            }
            case 't':
                ReadWord("true");
                return Made([] { return Value::Bool(true); });
            case 'f':
                ReadWord("false");
                return Made([] { return Value::Bool(false); });
            case 'n':
                ReadWord("null");
                return Node{};
            default:
                if (*p_ == '-' || IsDigit(*p_)) return ReadNumber();
                FailFound(p_, "expected a value");
        }
    }

    [[gnu::always_inline]] void Open(int depth) {
        if (depth > maxDepth_) {
            std::string problem = "nesting deeper than ";
            problem += std::to_string(maxDepth_);
            Fail(p_, problem + " levels");
        }
        ++p_;
        SkipSpace();
    }

    // Whether the next byte past any blanks is `c`; blanks are rare in what the service sends,
    // so the byte is tested before them.
    [[gnu::always_inline]] bool At(char c) {
        if (p_ != end_ && *p_ == c) return true;
        SkipSpace();
        return p_ != end_ && *p_ == c;
    }

    // After an item or member: true at a comma (and past it), false at the closing bracket.
    [[gnu::always_inline]] bool Next(char close, std::string_view expected) {
        if (At(',')) {
            ++p_;
            SkipSpace();
            return true;
        }
        if (p_ != end_ && *p_ == close) return false;
        FailFound(p_, expected);
    }

    // The value at the top. While checking, the list is read apart, so that no other container
    // pays for looking for it.
    Node ReadRoot() {
        if constexpr (!Build) {
            if (p_ != end_ && *p_ == '[') return ReadArray<true>(1);
            if (p_ != end_ && *p_ == '{' && findItemsMember_) return ReadObject<true>(1);
        }
        return ReadValue(0);
    }

    // With `IsList`, the array is the list: read in pieces at once when it is long, its bounds
    // and its items' going to `list_` when given.
    template <bool IsList = false>
    [[gnu::noinline]] Node ReadArray(int depth) {
        const char* open = p_;
        Open(depth);
        const std::size_t base = items_.size();
        if (p_ == end_ || *p_ != ']') {
            if constexpr (IsList) {
                ReadListItems(depth);
            } else {
                do {
                    Node item = ReadValue(depth);
                    if constexpr (Build) items_.push_back(std::move(item));
                } while (Next(']', "expected ',' or ']'"));
            }
        }
        ++p_;
        if (IsList && list_ != nullptr)
            list_->array = std::string_view(open, static_cast<std::size_t>(p_ - open));
        return Made([&] { return Value::Array(TakeFrom(items_, base)); });
    }

    // Items of the list from `p_` on, each noted in `items` when given, up to its closing bracket
    // (true) or to the first item that starts at or after `stop`, when given (false).
    bool ReadItems(int depth, const char* stop, std::vector<std::string_view>* items) {
        for (;;) {
            const char* start = p_;
            ReadValue(depth);
            if (items != nullptr) items->emplace_back(start, static_cast<std::size_t>(p_ - start));
            if (!Next(']', "expected ',' or ']'")) return true;
            if (stop != nullptr && p_ >= stop) return false;
        }
    }

    // A stretch of a long list, read on a thread of its own from a guessed item start up to the
    // next piece's start.
    struct Piece {
        explicit Piece(const char* at) : start(at) {}
        const char* start;
        const char* stop = nullptr;  // none for the last piece
        bool read = false;
        bool closed = false;  // it reached the list's closing bracket
        const char* end = nullptr;
        std::vector<std::string_view> items;
    };

    // The list's items from the first on: a long list is cut into pieces at guessed item starts,
    // each read at once on a thread of its own from its guess. Then, in order, a piece whose
    // start the items before it reached exactly is taken as read; the items from anywhere else
    // are read here, so that what is accepted, and the first fault, are those of a reading in
    // order.
    void ReadListItems(int depth) {
        std::vector<Piece> pieces = CutList();
        std::vector<std::string_view>* items = list_ != nullptr ? &list_->items : nullptr;
        if (pieces.size() == 1) {
            ReadItems(depth, nullptr, items);
            return;
        }
        Platform::RunAtOnce(pieces.size(), [&](std::size_t i) {
            Piece& piece = pieces[i];
            // Read no further than the start of the piece after the next: from a true start the
            // items reach past a false next start, so that only that piece is read again, and a
            // piece from a false start costs no more than two pieces' length.
            const char* end = i + 2 < pieces.size() ? pieces[i + 2].start : end_;
            Reader reader(std::string_view(begin_, static_cast<std::size_t>(end - begin_)), maxDepth_);
            reader.piece_ = true;
            reader.p_ = piece.start;
            try {
                piece.closed = reader.ReadItems(depth, piece.stop, items != nullptr ? &piece.items : nullptr);
                piece.end = reader.p_;
                piece.read = true;
            } catch (...) {  // a fault or no memory: found again when the list is read in order
            }
        });
        for (Piece& piece : pieces) {
            if (p_ < piece.start && ReadItems(depth, piece.start, items)) return;
            if (p_ == piece.start && piece.read) {
                if (items != nullptr) items->insert(items->end(), piece.items.begin(), piece.items.end());
                p_ = piece.end;
                if (piece.closed) return;
            }
            std::vector<std::string_view>().swap(piece.items);
        }
        ReadItems(depth, nullptr, items);
    }

    // The pieces of the list from its first item at `p_` on: one, unless the text from there on
    // is long enough for more than one piece of the plan's size.
    std::vector<Piece> CutList() const {
        std::vector<Piece> pieces{Piece(p_)};
        const auto length = static_cast<std::size_t>(end_ - p_);
        const std::size_t count = Platform::PieceCount(length, plan_);
        const std::size_t size = length / count;
        const std::string_view firstName = FirstName(p_, end_);
        for (std::size_t i = 1; i < count; ++i) {
            const char* from = p_ + i * size;
            const char* start = GuessItemStart(p_, from, from + size, end_, firstName);
            if (start == nullptr) continue;
            pieces.back().stop = start;
            pieces.emplace_back(start);
        }
        return pieces;
    }

    // With `FindItems`, the object is at the top and its first member named "items" may be the list.
    template <bool FindItems = false>
    [[gnu::noinline]] Node ReadObject(int depth) {
        Open(depth);
        const std::size_t base = members_.size();
        if (p_ == end_ || *p_ != '}') {
            do {
                if (p_ == end_ || *p_ != '"') FailFound(p_, "expected a member name in quotes");
                [[maybe_unused]] const char* nameStart = p_;
                const std::string_view name = ReadString();
                // Only the built member keeps a copy; the next string reuses the escape buffer.
                auto builtName = Made([name] { return std::string(name); });
                if (!At(':')) FailFound(p_, "expected ':' after the member name");
                ++p_;
                SkipSpace();
                Node value = ReadMemberValue<FindItems>(nameStart, depth);
                if constexpr (Build) members_.emplace_back(std::move(builtName), std::move(value));
            } while (Next('}', "expected ',' or '}'"));
        }
        ++p_;
        return Made([&] { return Value::Object(TakeFrom(members_, base)); });
    }

    // A member's value, its name quoted at `nameStart`. With `FindItems`, the first member named
    // "items", however the name is written, is the list when it is an array.
    template <bool FindItems>
    Node ReadMemberValue(const char* nameStart, int depth) {
        if constexpr (FindItems) {
            if (findItemsMember_ && IsItemsName(nameStart)) {
                findItemsMember_ = false;
                if (p_ != end_ && *p_ == '[') return ReadArray<true>(depth + 1);
            }
        }
        return ReadValue(depth);
    }

    // Whether the name quoted at `nameStart`, before the colon and blanks, is "items".
    bool IsItemsName(const char* nameStart) const {
        std::string_view quoted(nameStart, static_cast<std::size_t>(p_ - nameStart));
        quoted = quoted.substr(0, quoted.find_last_of('"') + 1);
        // The name has been checked: only its escapes are left to decode.
        return quoted == "\"items\"" || (quoted.find('\\') != std::string_view::npos &&
                                         Parse(quoted, Utf8::AlreadyValid).Text() == "items");
    }

    [[gnu::always_inline]] void ReadWord(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0)
            Fail(p_, "expected '" + std::string(word) + "'");
        p_ += word.size();
    }

    [[gnu::always_inline]] Node ReadNumber() {
        const char* start = p_;
        const char* fault = nullptr;
        p_ = ScanNumber(p_, end_, fault);
        if (fault != nullptr) Fail(p_, fault);
        return Made([&] { return Value::NumberText(std::string(start, p_)); });
    }

    // The string at the opening quote, unescaped: a view of the text itself when it holds no
    // escape, else (when building) of a buffer that the next string reuses.
    [[gnu::always_inline]] std::string_view ReadString() {
        const char* open = p_++;
        const char* stop = SkipPlain<CheckedStops<CheckUtf8>>(p_, end_);
        if (stop != end_ && *stop == '"') {  // the usual string: nothing to decode or check
            const std::string_view text(p_, static_cast<std::size_t>(stop - p_));
            p_ = stop + 1;
            return text;
        }
        p_ = stop;
        return ReadStringFrom(open);
    }

    // The rest of the string at `open`, from its first escape, non-ASCII byte or fault on.
    std::string_view ReadStringFrom(const char* open) {
        const char* run = open + 1;
        unescaped_.clear();
        bool escaped = false;
        for (;; p_ = SkipPlain<CheckedStops<CheckUtf8>>(p_, end_)) {
            if (p_ == end_) Fail(open, "unterminated string");
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') break;
            if (c >= 0x80) {
                SkipUtf8();  // only reached while checking UTF-8
            } else if (c == '\\') {
                if (end_ - p_ < 2) Fail(open, "unterminated string");
                if constexpr (Build) unescaped_.append(run, p_);
                ReadEscape();
                run = p_;
                escaped = true;
            } else {
                std::string problem = "control character U+";
                AppendHex(problem, c, 4);
                Fail(p_, problem + " must be escaped in a string");
            }
        }
        const char* close = p_++;
        if (!escaped) return {run, static_cast<std::size_t>(close - run)};
        if constexpr (Build) unescaped_.append(run, close);
        return unescaped_;
    }

    void SkipUtf8() {
        const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
        std::size_t length = 0;
        bool valid;
        Unicode::DecodeUtf8(rest, length, valid);
        if (!valid) Fail(p_, "invalid UTF-8 " + Describe(p_));
        p_ += length;
    }

    // At the backslash, with a character after it; moves past the escape and, when building,
    // appends its character.
    void ReadEscape() {
        const char* escape = p_++;
        const unsigned char letter = static_cast<unsigned char>(*p_++);
        if (letter != 'u') {
            if (letter >= ShortEscapes.size() || ShortEscapes[letter] == 0)
                Fail(escape, "invalid escape sequence, '\\' followed by " + Describe(p_ - 1));
            if constexpr (Build) unescaped_.push_back(ShortEscapes[letter]);
            return;
        }
        char32_t cp = ReadHex4(escape);
        if (cp >= 0xDC00 && cp <= 0xDFFF) Fail(escape, "lone low surrogate escape in a string");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            char32_t low = 0;
            if (end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
                const char* second = p_;
                p_ += 2;
                low = ReadHex4(second);
            }
            if (low < 0xDC00 || low > 0xDFFF)
                Fail(escape, "high surrogate escape without a low surrogate escape after it");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if constexpr (Build) Unicode::AppendUtf8(unescaped_, cp);
    }

    char32_t ReadHex4(const char* escape) {
        char32_t value = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const int digit = p_ == end_ ? -1 : HexDigit(*p_);
            if (digit < 0) Fail(escape, "expected four hexadecimal digits after \\u");
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    // The byte at `at`, for an error message, without quoting more of the text.
    std::string Describe(const char* at) const {
        if (at == end_) return "the end of the text";
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c > 0x20 && c < 0x7F) return std::string{'\'', static_cast<char>(c), '\''};
        std::string text;
        if (c < 0x80) {
            text = "character U+";
            AppendHex(text, c, 4);
            return text;
        }
        std::size_t length = 0;
        bool valid;
        const char32_t cp =
            Unicode::DecodeUtf8(std::string_view(at, static_cast<std::size_t>(end_ - at)), length, valid);
        if (!valid) {
            text = "byte 0x";
            AppendHex(text, c, 2);
        } else {
            text = "character U+";
            AppendHex(text, static_cast<unsigned>(cp), cp > 0xFFFF ? 6 : 4);
        }
        return text;
    }

    // What was `expected` and what was found at `at` instead.
    [[noreturn, gnu::cold, gnu::noinline]] void FailFound(const char* at, std::string_view expected) const {
        if (piece_) throw PieceFault{};
        Fail(at, std::string(expected) + ", found " + Describe(at));
    }

    // Lines counted by line feeds, columns in characters, both from 1.
    [[noreturn, gnu::cold, gnu::noinline]] void Fail(const char* at, std::string_view problem) const {
        if (piece_) throw PieceFault{};
        std::size_t line = 1;
        const char* lineStart = begin_;
        for (const char* p = begin_; p != at; ++p)
            if (*p == '\n') ++line, lineStart = p + 1;
        std::size_t column = 1;
        for (const char* p = lineStart; p != at; ++p)
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++column;
        std::string message = "Invalid JSON: ";
        message.append(problem).append(" at line ");
        message += std::to_string(line);
        message.append(", column ");
        message += std::to_string(column);
        message.push_back('.');
        throw ParseError(message);
    }
};

// The document read by the reader for `utf8`: each is compiled apart, so that its string scan
// tests only the bytes it has to.
template <bool Build>
auto ReadDocument(std::string_view text, Utf8 utf8, int maxDepth = MaxDepth, ListText* list = nullptr,
                  bool itemsMember = false, const CheckPlan& plan = {}) {
    if (utf8 == Utf8::Check)
        return Reader<Build, true>(text, maxDepth, list, itemsMember, plan).ReadDocument();
    return Reader<Build, false>(text, maxDepth, list, itemsMember, plan).ReadDocument();
}

}  // namespace

Value Parse(std::string_view text, Utf8 utf8) {
    return ReadDocument<true>(text, utf8);
}

void Validate(std::string_view text, Utf8 utf8, const CheckPlan& plan) {
    ReadDocument<false>(text, utf8, MaxDepth, nullptr, true, plan);
}

std::optional<std::vector<std::string_view>> ArrayItems(std::string_view text, int maxDepth, Utf8 utf8,
                                                        const CheckPlan& plan) {
    ListText list;
    ReadDocument<false>(text, utf8, maxDepth, &list, false, plan);
    if (list.array.data() == nullptr) return std::nullopt;
    return std::move(list.items);
}

std::optional<ListText> ResultList(std::string_view text, Utf8 utf8, const CheckPlan& plan) {
    ListText list;
    ReadDocument<false>(text, utf8, MaxDepth, &list, true, plan);
    if (list.array.data() == nullptr) return std::nullopt;
    return list;
}

std::size_t CheckedStringEnd(std::string_view text, std::size_t pos, bool& escaped) {
    const char* const end = text.data() + text.size();
    for (const char* p = text.data() + std::min(pos, text.size());;) {
        p = SkipPlain<Stops::Escapes>(p, end);
        if (p == end) return text.size();
        if (*p == '"') return static_cast<std::size_t>(p - text.data()) + 1;
        escaped = true;  // the backslash and the character it escapes are passed
        p += std::min<std::ptrdiff_t>(2, end - p);
    }
}

std::size_t CheckedValueEnd(std::string_view text, std::size_t pos, bool& escaped) {
    if (pos >= text.size()) return pos;
    const char first = text[pos];
    if (first == '"') return CheckedStringEnd(text, pos + 1, escaped);
    if (first == '{' || first == '[') {
        bool inner = false;
        std::size_t depth = 0;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '"') {
                pos = CheckedStringEnd(text, pos + 1, inner) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return pos + 1;
            }
        }
        return text.size();
    }
    // A scalar: in checked text a literal's length is known and a number ends where its grammar
    // says, found in blocks of digits.
    if (first == 't' || first == 'n') return std::min(pos + 4, text.size());
    if (first == 'f') return std::min(pos + 5, text.size());
    const char* fault = nullptr;
    return static_cast<std::size_t>(ScanNumber(text.data() + pos, text.data() + text.size(), fault) -
                                    text.data());
}

bool IsNumberText(std::string_view text) {
    const char* end = text.data() + text.size();
    const char* fault = nullptr;
    return ScanNumber(text.data(), end, fault) == end && fault == nullptr;
}

bool IsIntegerText(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return !text.empty() && SkipDigits(text.data(), text.data() + text.size()) == text.data() + text.size();
}

}  // namespace Korvane::Cli::Json
