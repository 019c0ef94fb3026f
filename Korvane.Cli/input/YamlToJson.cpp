#include <libfyaml.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Korvane.Cli/input/YamlToJson.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Input {

namespace {

namespace Unicode = Platform::Unicode;

// Aliases can multiply a small text into an enormous document (and a self-referring anchor into
// an endless one); past these bounds the file is refused instead of exhausting memory or the stack.
// What aliases add may grow with the text, as a text without them does: so the bound is a
// multiple of the text's size, with a floor for small files that reuse an anchor often.
constexpr int MaxNesting = Json::MaxDepth;
constexpr std::size_t MinBytesThroughAliases = 4u << 20;
constexpr std::size_t BytesThroughAliasesPerTextByte = 4;
// What one converted node counts besides its text, as a node of a JSON tree would cost.
constexpr std::size_t NodeBytes = sizeof(Json::Value);
// A flow collection on one line that the reader holds whole, in tokens: a share of the text's
// size, with a floor (some 60 MB of the reader's memory) under which a file of compact JSON,
// all of it one line, still converts.
constexpr std::size_t MinHeldTokens = 1u << 18;
constexpr std::size_t TextBytesPerHeldToken = 64;

std::string At(int line, int column) {
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A place in the text, counted from one; line 0 when the reader gave none.
struct Mark {
    int line = 0;
    int column = 0;
};

std::string At(Mark mark) {
    return mark.line > 0 ? At(mark.line, mark.column) : std::string();
}

std::string NestsTooDeep() {
    return "the document nests deeper than " + std::to_string(MaxNesting) + " levels";
}

// The reader skips some malformed bytes without a word and ends the text at a NUL, so that a
// body would silently lose members; the text is refused at the first of either.
void CheckText(std::string_view text) {
    int line = 1;
    int column = 1;
    for (std::size_t pos = 0; pos < text.size();) {
        bool valid;
        const char32_t c = Unicode::DecodeUtf8(text, pos, valid);
        if (!valid) throw std::runtime_error("invalid UTF-8" + At(line, column));
        if (c == 0) throw std::runtime_error("invalid character U+0000" + At(line, column));
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// The reader spends hundreds of bytes and much time on every level of nested flow collections
// before it reports one, so their depth is measured on the text first. Brackets count outside
// quoted scalars, comments and (outside flow collections) plain text; a quote opens a scalar only
// where a scalar may begin (after an indicator, a property or at the start of a line), so that an
// apostrophe inside plain text hides nothing.
//
// The reader also holds every token of a flow collection that begins where a key may begin (at
// the start of a line, after "- ", "? " or properties, or inside a flow collection except after
// ": ") until it knows that it is no key: until its line or the collection ends. At some 200
// bytes a token, such a stretch is bounded by a fixed floor or, in a large text, by the text's
// size, so that ordinary texts and compact JSON pass and a longer line of small tokens is refused
// before the reader spends the memory.
void CheckFlowCollections(std::string_view text) {
    const std::size_t maxHeldTokens = std::max(MinHeldTokens, text.size() / TextBytesPerHeldToken);
    int depth = 0;
    int line = 1;
    std::size_t lineStart = 0;
    bool scalarMayBegin = true;
    bool keyMayBegin = true;
    bool inPlain = false;
    // The stretch the reader holds: the depth around its collection, where it began, its tokens.
    std::optional<int> heldAround;
    Mark heldFrom;
    std::size_t heldTokens = 0;
    const auto token = [&] {
        if (heldAround && ++heldTokens > maxHeldTokens)
            throw std::runtime_error("a flow collection holds more than " + std::to_string(maxHeldTokens) +
                                     " tokens on one line" + At(heldFrom));
    };
    const auto lineBreak = [&](std::size_t next) {
        ++line;
        lineStart = next;
        heldAround.reset();
    };
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        const bool blankAfter = pos + 1 == text.size() || text[pos + 1] == ' ' || text[pos + 1] == '\t' ||
                                text[pos + 1] == '\n' || text[pos + 1] == '\r';
        const bool wasPlain = std::exchange(inPlain, false);
        if (c == '\n') {
            lineBreak(pos + 1);
            scalarMayBegin = true;
            // Inside a flow collection a line break is only a blank.
            if (depth == 0) keyMayBegin = true;
        } else if (c == '#' && (pos == lineStart || text[pos - 1] == ' ' || text[pos - 1] == '\t')) {
            pos = std::min(text.find('\n', pos), text.size()) - 1;
        } else if ((c == '\'' || c == '"') && scalarMayBegin) {
            token();
            // To the closing quote: '' inside single quotes and \" inside double quotes are no end.
            for (++pos; pos < text.size(); ++pos) {
                if (text[pos] == '\n') {
                    lineBreak(pos + 1);
                } else if (c == '"' && text[pos] == '\\') {
                    ++pos;
                } else if (text[pos] == c) {
                    if (c == '\'' && pos + 1 < text.size() && text[pos + 1] == '\'') {
                        ++pos;
                        continue;
                    }
                    break;
                }
            }
            scalarMayBegin = keyMayBegin = false;
        } else if ((c == '&' || c == '!') && scalarMayBegin) {
            // An anchor or a tag: the node it belongs to comes after it.
            token();
            while (pos + 1 < text.size() &&
                   std::string_view(" \t\r\n,[]{}").find(text[pos + 1]) == std::string_view::npos)
                ++pos;
        } else if ((c == '[' || c == '{') && (scalarMayBegin || depth > 0)) {
            if (!heldAround && keyMayBegin) {
                heldAround = depth;
                heldFrom = Mark{line, static_cast<int>(pos - lineStart) + 1};
                heldTokens = 0;
            }
            token();
            if (++depth > MaxNesting)
                throw std::runtime_error(NestsTooDeep() + At(line, static_cast<int>(pos - lineStart) + 1));
            scalarMayBegin = keyMayBegin = true;
        } else if (c == ']' || c == '}') {
            token();
            depth = std::max(depth - 1, 0);
            if (heldAround && depth <= *heldAround) heldAround.reset();
            scalarMayBegin = keyMayBegin = false;
        } else if (c == ',') {
            token();
            scalarMayBegin = true;
            keyMayBegin = depth > 0;
        } else if ((c == ':' || c == '-' || c == '?') && blankAfter) {
            token();
            scalarMayBegin = true;
            // A value inside a flow collection is no key; in a block, ": " at the start of a line is
            // the value of an explicit key, which may itself hold a key.
            if (c == ':' && depth > 0) keyMayBegin = false;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            if (!wasPlain) token();
            inPlain = true;
            scalarMayBegin = keyMayBegin = false;
        }
    }
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDigits(std::string_view text) {
    return !text.empty() && AllDigits(text);
}

std::string_view WithoutSign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return text;
}

// Optional sign and decimal digits, white space around; nothing else.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    text = Unicode::Trim(text);
    const std::string_view digits = WithoutSign(text);
    if (!IsDigits(digits)) return std::nullopt;
    // std::from_chars takes a minus but no plus.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

// For a decimal text std::from_chars found out of range: true when it is too large (an
// infinity), false when too small (a zero). Decided by the power of ten of its first significant digit.
bool OverflowsDouble(std::string_view mantissa, std::string_view exponentText) {
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    const long long lead = first < point ? static_cast<long long>(point - first - 1)
                                         : static_cast<long long>(point) - static_cast<long long>(first);
    long long exponent = 0;
    if (!exponentText.empty()) {
        const std::string_view digits = WithoutSign(exponentText);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        // Far beyond any double either way; capped so that the sum below cannot overflow.
        if (error == std::errc::result_out_of_range || exponent > std::numeric_limits<int>::max())
            exponent = std::numeric_limits<int>::max();
        if (exponentText.front() == '-') exponent = -exponent;
    }
    return lead + exponent > 0;
}

// Optional sign, digits with an optional decimal point and exponent, white space around; or the
// names of infinity and not-a-number.
std::optional<double> ParseDouble(std::string_view text) {
    text = Unicode::Trim(text);
    if (Unicode::EqualsIgnoreCase(text, "Infinity")) return std::numeric_limits<double>::infinity();
    if (Unicode::EqualsIgnoreCase(text, "-Infinity")) return -std::numeric_limits<double>::infinity();
    if (Unicode::EqualsIgnoreCase(text, "NaN")) return std::numeric_limits<double>::quiet_NaN();

    const std::string_view body = WithoutSign(text);
    const std::size_t e = std::min(body.find_first_of("eE"), body.size());
    const std::string_view mantissa = body.substr(0, e);
    const std::string_view exponent = e < body.size() ? body.substr(e + 1) : std::string_view();
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !AllDigits(whole) || !AllDigits(fraction)) return std::nullopt;
    if (e < body.size() && !IsDigits(WithoutSign(exponent))) return std::nullopt;

    // std::from_chars takes a minus but no plus; the checks above keep its "inf", "nan" and hex forms out.
    const bool negative = text.front() == '-';
    const std::string_view number = negative ? text : body;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = OverflowsDouble(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

Mark MarkOf(fy_event* event) {
    const fy_mark* mark = fy_event_start_mark(event);
    return mark ? Mark{mark->line + 1, mark->column + 1} : Mark{};
}

std::string_view TextOf(fy_token* token) {
    std::size_t length = 0;
    const char* text = token ? fy_token_get_text(token, &length) : nullptr;
    return text ? std::string_view(text, length) : std::string_view();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The reader (libfyaml 0.7) decodes two '' in a row wrongly and fills the rest of the text with
// whatever its buffer held before, so a single-quoted scalar with a '' in it is decoded here from
// the text between the quotes: '' is a quote; a line break with the blanks around it is a space,
// and each further empty line a line break.
std::string SingleQuotedText(std::string_view raw) {
    std::string text;
    // Where the text ends without the blanks at the end of its line.
    std::size_t lineEnd = 0;
    for (std::size_t pos = 0; pos < raw.size();) {
        const char c = raw[pos];
        if (c != '\n' && c != '\r') {
            text += c;
            pos += c == '\'' ? 2 : 1;
            if (!IsBlank(c)) lineEnd = text.size();
            continue;
        }
        text.resize(lineEnd);
        std::size_t breaks = 0;
        while (pos < raw.size() && (raw[pos] == '\n' || raw[pos] == '\r')) {
            pos += raw.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
            ++breaks;
            while (pos < raw.size() && IsBlank(raw[pos])) ++pos;
        }
        text.append(breaks == 1 ? 1 : breaks - 1, breaks == 1 ? ' ' : '\n');
        lineEnd = text.size();
    }
    return text;
}

// Quoting is how YAML says "this is text": a quoted postal code "01234" must not lose its zero.
std::optional<Json::Value> YamlScalarToJsonValue(std::string_view text, bool quoted, Mark mark) {
    if (quoted) return Json::Value::String(std::string(text));
    if (text == "~" || Unicode::EqualsIgnoreCase(text, "null")) return std::nullopt;
    if (Unicode::EqualsIgnoreCase(text, "true")) return Json::Value::Bool(true);
    if (Unicode::EqualsIgnoreCase(text, "false")) return Json::Value::Bool(false);
    if (const auto integer = ParseInteger(text)) return Json::Value::Number(*integer);
    if (const auto number = ParseDouble(text)) {
        try {
            return Json::Value::Number(*number);
        } catch (const std::invalid_argument&) {
            throw std::runtime_error("'" + std::string(text) +
                                     "' is not a finite number and cannot be written as JSON" + At(mark));
        }
    }
    return Json::Value::String(std::string(text));
}

struct DiagDeleter {
    void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
};
struct ParserDeleter {
    void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
};

// Converts the reader's events as they come, without the reader's document, which costs many
// times the text. The first document is recorded compactly (an alias as a reference to the node
// it repeats) and written out once the whole text has been read; the others are only checked.
//
// Which failure is reported when a text has several: a collection key or too deep a nesting at
// once; a syntax error, unless a duplicate key or unknown anchor of an earlier document came
// first; then the first duplicate key or unknown anchor; then what stopped the conversion.
class YamlConverter {
  public:
    explicit YamlConverter(std::string_view text)
        : text_(text),
          maxBytesThroughAliases_(
              std::max(MinBytesThroughAliases, BytesThroughAliasesPerTextByte * text.size())),
          noNames_(0, NameHash{this}, NameEqual{this}) {
        fy_diag_cfg diagConfig;
        fy_diag_cfg_default(&diagConfig);
        diagConfig.fp = nullptr;
        diagConfig.output_fn = [](fy_diag*, void*, const char*, std::size_t) {};
        diag_.reset(fy_diag_create(&diagConfig));
        if (!diag_) throw std::runtime_error("the YAML reader could not be started");
        fy_diag_set_collect_errors(diag_.get(), true);

        fy_parse_cfg parseConfig{};
        // Duplicate keys are found here, in linear time; nesting is limited here to what JSON allows.
        parseConfig.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_ALLOW_DUPLICATE_KEYS |
                                                            FYPCF_DISABLE_DEPTH_LIMIT);
        parseConfig.diag = diag_.get();
        parser_.reset(fy_parser_create(&parseConfig));
        if (!parser_ || fy_parser_set_string(parser_.get(), text.data(), text.size()) != 0)
            throw std::runtime_error("the YAML reader could not be started");
    }

    std::string Convert() {
        while (const auto event = Next()) {
            switch (event->type) {
                case FYET_DOCUMENT_START:
                    StartDocument();
                    break;
                case FYET_DOCUMENT_END:
                    inDocument_ = false;
                    break;
                case FYET_MAPPING_START:
                case FYET_SEQUENCE_START:
                    StartCollection(event.get());
                    break;
                case FYET_MAPPING_END:
                case FYET_SEQUENCE_END:
                    EndCollection();
                    break;
                case FYET_SCALAR:
                    Scalar(event.get());
                    break;
                case FYET_ALIAS:
                    Alias(event.get());
                    break;
                default:
                    break;
            }
        }
        if (readerError_) throw std::runtime_error(readerError_->message);
        if (conversionError_) throw std::runtime_error(*conversionError_);
        std::string json;
        // Compact: indentation would make a deep document many times its size, and the commands
        // parse the text again, so its layout does not matter.
        if (entries_.empty() || (entries_[0].kind == Kind::Value && Text(entries_[0]) == "null")) return "{}";
        YamlNodeToJson(0, json);
        return json;
    }

  private:
    enum class Kind : std::uint8_t { Value, Name, Array, Object, Alias };
    // One node of the first document, in document order; a member is its Name and then its value.
    struct Entry {
        Kind kind;
        // Of a Name: some key of its mapping with this name was written out, not an alias.
        bool writtenKey = false;
        // Of an Object: two of its members have the same name and are settled when it is written.
        bool namesCollide = false;
        // Value, Name: where its JSON text starts in texts_; Array, Object: the entry after its
        // last; Alias: the entry it repeats.
        std::size_t at;
        // Value, Name: the length of its JSON text.
        std::size_t size = 0;
    };

    // What an alias needs of the node its anchor names.
    struct Anchor {
        // Bumped by every definition, so that a collection closing after its anchor was redefined
        // inside it leaves the newer definition alone.
        std::uint64_t definition = 0;
        bool complete = false;
        bool scalar = false;
        // A scalar: its text and quoting, for an alias key, or to be typed where an alias
        // repeats a key.
        std::string text;
        bool quoted = false;
        // Its entry, which aliases refer to; a key has none until an alias repeats it as a value.
        bool written = false;
        std::size_t entry = 0;
        // Of a scalar its place; of a collection, for a refused key, the place of its first scalar.
        Mark mark;
        // What the node would add to a tree, and its levels, itself included.
        std::size_t bytes = 0;
        int levels = 1;
    };

    struct NameHash {
        const YamlConverter* converter;
        std::size_t operator()(std::size_t entry) const {
            return std::hash<std::string_view>()(converter->Text(converter->entries_[entry]));
        }
    };
    struct NameEqual {
        const YamlConverter* converter;
        bool operator()(std::size_t a, std::size_t b) const {
            return converter->Text(converter->entries_[a]) == converter->Text(converter->entries_[b]);
        }
    };
    // A mapping's keys so far, as their Name entries.
    using Names = std::unordered_set<std::size_t, NameHash, NameEqual>;

    struct Open {
        bool mapping;
        bool atKey = true;
        std::size_t entry;
        std::size_t textsSize;
        std::size_t bytes = NodeBytes;
        int levels = 1;
        std::string anchor;
        std::uint64_t definition = 0;
        Names names;
        // The anchors that its alias keys name.
        std::unordered_set<std::string> aliasKeys;
    };

    struct Failure {
        std::string message;
        int document;
    };

    struct EventDeleter {
        fy_parser* parser;
        void operator()(fy_event* event) const { fy_parser_event_free(parser, event); }
    };
    using EventPtr = std::unique_ptr<fy_event, EventDeleter>;

    // The next event, or none at the end of the text; a syntax error throws with its position.
    EventPtr Next() {
        EventPtr event(fy_parser_parse(parser_.get()), EventDeleter{parser_.get()});
        if (event || !fy_parser_get_stream_error(parser_.get())) return event;
        // A document that was read in full is checked before the next one is read.
        if (readerError_ && (readerError_->document < document_ || !inDocument_))
            throw std::runtime_error(readerError_->message);
        void* iterator = nullptr;
        const fy_diag_error* error = fy_diag_errors_iterate(diag_.get(), &iterator);
        if (!error) throw std::runtime_error("invalid YAML");
        throw std::runtime_error(std::string(error->msg ? error->msg : "invalid YAML") +
                                 At(error->line, error->column));
    }

    std::string_view Text(const Entry& entry) const {
        return std::string_view(texts_).substr(entry.at, entry.size);
    }

    // Failures found while the text is still being read; only the first of each kind counts.
    void ReaderFailure(std::string message) {
        if (!readerError_) readerError_ = Failure{std::move(message), document_};
        converting_ = false;
    }
    void ConversionFailure(std::string message) {
        if (!conversionError_) conversionError_ = std::move(message);
        converting_ = false;
    }

    void StartDocument() {
        ++document_;
        inDocument_ = true;
        converting_ = document_ == 1;
        anchors_.clear();
    }

    // Whether the node about to come is a key; a mapping's nodes alternate between key and value.
    bool NextIsKey() {
        if (open_.empty() || !open_.back().mapping) return false;
        Open& mapping = open_.back();
        mapping.atKey = !mapping.atKey;
        return !mapping.atKey;
    }

    // Adds a finished node to the collection around it.
    void Finished(std::size_t bytes, int levels) {
        if (open_.empty()) return;
        Open& parent = open_.back();
        parent.bytes += bytes;
        parent.levels = std::max(parent.levels, levels + 1);
    }

    std::size_t AddText(Kind kind, const Json::Value& value) {
        const std::size_t at = texts_.size();
        Json::Write(texts_, value, false);
        entries_.push_back({kind, false, false, at, texts_.size() - at});
        return entries_.size() - 1;
    }

    // The first scalar below the collections just opened marks them, for a key that names one of them.
    void MarkFirstScalar(Mark mark) {
        for (const auto& [name, definition] : awaitingFirstScalar_) {
            Anchor& anchor = anchors_[name];
            if (anchor.definition == definition) anchor.mark = mark;
        }
        awaitingFirstScalar_.clear();
    }

    Anchor& Define(fy_token* token) {
        Anchor& anchor = anchors_[std::string(TextOf(token))];
        anchor = Anchor();
        anchor.definition = ++definitions_;
        return anchor;
    }

    void StartCollection(fy_event* event) {
        const bool mapping = event->type == FYET_MAPPING_START;
        if (NextIsKey())
            throw std::runtime_error("a mapping or sequence cannot be a key of a JSON object" +
                                     At(MarkOf(event)));
        if (open_.size() == MaxNesting) throw std::runtime_error(NestsTooDeep() + At(MarkOf(event)));
        if (!collectionJustOpened_) awaitingFirstScalar_.clear();
        collectionJustOpened_ = true;

        Open opened{mapping, true, entries_.size(), texts_.size(), NodeBytes, 1, {}, 0, noNames_, {}};
        if (fy_token* token = mapping ? event->mapping_start.anchor : event->sequence_start.anchor) {
            opened.anchor = TextOf(token);
            opened.definition = Define(token).definition;
            awaitingFirstScalar_.emplace_back(opened.anchor, opened.definition);
        }
        if (converting_) entries_.push_back({mapping ? Kind::Object : Kind::Array, false, false, 0, 0});
        open_.push_back(std::move(opened));
    }

    void EndCollection() {
        collectionJustOpened_ = false;
        awaitingFirstScalar_.clear();
        if (open_.empty()) return;
        Open closed = std::move(open_.back());
        open_.pop_back();
        if (converting_) {
            entries_[closed.entry].at = entries_.size();
        } else if (closed.entry < entries_.size()) {
            // Only checked: its keys are no longer needed.
            entries_.resize(closed.entry);
            texts_.resize(closed.textsSize);
        }
        if (!closed.anchor.empty()) {
            Anchor& anchor = anchors_[closed.anchor];
            if (anchor.definition == closed.definition) {
                anchor.complete = anchor.written = true;
                anchor.entry = closed.entry;
                anchor.bytes = closed.bytes;
                anchor.levels = closed.levels;
            }
        }
        Finished(closed.bytes, closed.levels);
    }

    // A key's name, checked against the mapping's other keys. Keys are the same as the reader
    // judges them: written keys by their text whatever the quoting, alias keys by their anchor.
    // A written key and an alias key, or two alias keys, may still give the same name: the member
    // then keeps the first position and takes the last value.
    void Key(std::string_view text, bool throughAlias, Mark mark) {
        Open& mapping = open_.back();
        mapping.bytes += text.size();
        if (!converting_ && throughAlias) return;
        const std::size_t entry = AddText(Kind::Name, Json::Value::String(std::string(text)));
        const auto [found, added] = mapping.names.insert(entry);
        if (!added && !throughAlias && entries_[*found].writtenKey)
            return ReaderFailure("duplicate key" + At(mark));
        if (!added && converting_) entries_[mapping.entry].namesCollide = true;
        if (!throughAlias) entries_[*found].writtenKey = true;
    }

    // A value at this level would lie deeper than a JSON reader takes.
    bool TooDeep(int levels) {
        if (static_cast<int>(open_.size()) + levels <= MaxNesting) return false;
        ConversionFailure("YAML aliases nest the document deeper than " + std::to_string(MaxNesting) +
                          " levels");
        return true;
    }

    // Records a scalar value; answers whether it did.
    bool Value(std::string_view text, bool quoted, Mark mark) {
        if (!converting_ || TooDeep(1)) return false;
        try {
            const std::optional<Json::Value> value = YamlScalarToJsonValue(text, quoted, mark);
            AddText(Kind::Value, value.value_or(Json::Value()));
            return true;
        } catch (const std::runtime_error& e) {
            ConversionFailure(e.what());
            return false;
        }
    }

    void Scalar(fy_event* event) {
        collectionJustOpened_ = false;
        const Mark mark = MarkOf(event);
        MarkFirstScalar(mark);
        fy_token* token = event->scalar.value;
        const fy_scalar_style style = token ? fy_token_scalar_style(token) : FYSS_PLAIN;
        const fy_mark* start = token ? fy_token_start_mark(token) : nullptr;
        const fy_mark* end = token ? fy_token_end_mark(token) : nullptr;
        const std::string_view raw =
            start && end && start->input_pos <= end->input_pos && end->input_pos <= text_.size()
                ? text_.substr(start->input_pos, end->input_pos - start->input_pos)
                : std::string_view();
        const std::string decoded = style == FYSS_SINGLE_QUOTED && raw.find("''") != std::string_view::npos
                                        ? SingleQuotedText(raw)
                                        : "";
        const std::string_view text = decoded.empty() ? TextOf(token) : std::string_view(decoded);
        const bool quoted = style == FYSS_SINGLE_QUOTED || style == FYSS_DOUBLE_QUOTED;
        const std::size_t entry = entries_.size();
        bool written = false;
        if (NextIsKey()) {
            Key(text, false, mark);
        } else {
            written = Value(text, quoted, mark);
            Finished(NodeBytes + text.size(), 1);
        }
        if (event->scalar.anchor) {
            Anchor& anchor = Define(event->scalar.anchor);
            anchor.complete = anchor.scalar = true;
            anchor.written = written;
            anchor.entry = entry;
            anchor.mark = mark;
            anchor.bytes = NodeBytes + text.size();
            // Only the first document is converted, so only its scalars are kept.
            if (converting_) anchor.text = text;
            anchor.quoted = quoted;
        }
    }

    void Alias(fy_event* event) {
        collectionJustOpened_ = false;
        const Mark mark = MarkOf(event);
        MarkFirstScalar(mark);
        const std::string name(TextOf(event->alias.anchor));
        const bool key = NextIsKey();
        const auto found = anchors_.find(name);
        if (found == anchors_.end()) return ReaderFailure("unknown anchor '" + name + "'" + At(mark));
        Anchor& anchor = found->second;
        if (key) {
            if (!open_.back().aliasKeys.insert(name).second) return ReaderFailure("duplicate key" + At(mark));
            if (!anchor.scalar && converting_)
                return ConversionFailure("a mapping or sequence cannot be a key of a JSON object" +
                                         At(anchor.mark));
            return Key(anchor.text, true, anchor.mark);
        }
        Finished(anchor.bytes, anchor.levels);
        if (!converting_ || TooDeep(anchor.complete ? anchor.levels : MaxNesting + 1)) return;
        bytesThroughAliases_ += anchor.bytes;
        if (bytesThroughAliases_ > maxBytesThroughAliases_)
            return ConversionFailure("YAML aliases expand to more than " +
                                     std::to_string(maxBytesThroughAliases_) + " bytes");
        if (!anchor.written) {
            // A key repeated as a value: typed once, then referred to as any other node.
            anchor.entry = entries_.size();
            anchor.written = Value(anchor.text, anchor.quoted, anchor.mark);
            return;
        }
        entries_.push_back({Kind::Alias, false, false, anchor.entry, 0});
    }

    // Writes the node at `entry` and answers the entry after it.
    std::size_t YamlNodeToJson(std::size_t entry, std::string& json) const {
        const Entry& node = entries_[entry];
        switch (node.kind) {
            case Kind::Object:
                YamlMappingToJsonObject(entry, json);
                return node.at;
            case Kind::Array:
                YamlSequenceToJsonArray(entry, json);
                return node.at;
            case Kind::Alias:
                YamlNodeToJson(node.at, json);
                break;
            case Kind::Value:
            case Kind::Name:
                json += Text(node);
                break;
        }
        return entry + 1;
    }

    void YamlSequenceToJsonArray(std::size_t entry, std::string& json) const {
        json += '[';
        for (std::size_t item = entry + 1; item < entries_[entry].at;) {
            if (item > entry + 1) json += ',';
            item = YamlNodeToJson(item, json);
        }
        json += ']';
    }

    void YamlMappingToJsonObject(std::size_t entry, std::string& json) const {
        json += '{';
        if (entries_[entry].namesCollide) {
            // Names that collide keep the first position and the last value: members as the
            // entries of their name and their value.
            std::vector<std::pair<std::size_t, std::size_t>> members;
            std::unordered_map<std::string_view, std::size_t> positions;
            for (std::size_t name = entry + 1; name < entries_[entry].at; name = Skip(name + 1)) {
                const auto [position, added] = positions.try_emplace(Text(entries_[name]), members.size());
                if (added)
                    members.emplace_back(name, name + 1);
                else
                    members[position->second].second = name + 1;
            }
            for (const auto& [name, value] : members) {
                if (name > entry + 1) json += ',';
                json += Text(entries_[name]);
                json += ':';
                YamlNodeToJson(value, json);
            }
        } else {
            for (std::size_t name = entry + 1; name < entries_[entry].at;) {
                if (name > entry + 1) json += ',';
                json += Text(entries_[name]);
                json += ':';
                name = YamlNodeToJson(name + 1, json);
            }
        }
        json += '}';
    }

    // The entry after the node at `entry`, without writing it.
    std::size_t Skip(std::size_t entry) const {
        const Entry& node = entries_[entry];
        return node.kind == Kind::Object || node.kind == Kind::Array ? node.at : entry + 1;
    }

    const std::string_view text_;
    std::unique_ptr<fy_diag, DiagDeleter> diag_;
    std::unique_ptr<fy_parser, ParserDeleter> parser_;
    const std::size_t maxBytesThroughAliases_;

    std::vector<Entry> entries_;
    std::string texts_;
    // What every mapping's keys start from.
    const Names noNames_;
    std::vector<Open> open_;
    std::unordered_map<std::string, Anchor> anchors_;
    std::uint64_t definitions_ = 0;
    std::vector<std::pair<std::string, std::uint64_t>> awaitingFirstScalar_;
    bool collectionJustOpened_ = false;

    int document_ = 0;
    bool inDocument_ = false;
    bool converting_ = false;
    std::size_t bytesThroughAliases_ = 0;
    std::optional<Failure> readerError_;
    std::optional<std::string> conversionError_;
};

}  // namespace

std::string YamlToJson(std::string_view text) {
    CheckText(text);
    CheckFlowCollections(text);
    return YamlConverter(text).Convert();
}

}  // namespace Korvane::Cli::Input
