#include <yaml.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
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
// The reader compares each %TAG directive with every one before it in its document, and looks
// every tag up among them one by one: a few dozen are far more than a document needs, while
// tens of thousands would take it minutes.
constexpr int MaxTagDirectives = 64;

// A place in the text, counted from one; line 0 when the reader gave none.
struct Mark {
    std::size_t line = 0;
    std::size_t column = 0;
};

std::string At(Mark mark) {
    return mark.line > 0 ? " at line " + std::to_string(mark.line) + ", column " + std::to_string(mark.column)
                         : std::string();
}

Mark MarkOf(const yaml_mark_t& mark) {
    return Mark{mark.line + 1, mark.column + 1};
}

std::string NestsTooDeep() {
    return "the document nests deeper than " + std::to_string(MaxNesting) + " levels";
}

// The length of the line break at `pos`, 0 where there is none. The reader also ends lines at
// CR, NEL and the line and paragraph separators, so positions here count lines as it does.
std::size_t BreakAt(std::string_view text, std::size_t pos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("\r\n") || rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return rest[0] == '\r' ? 2 : 3;
    if (rest.starts_with("\xC2\x85")) return 2;
    return !rest.empty() && (rest[0] == '\n' || rest[0] == '\r') ? 1 : 0;
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The place of the byte at `offset`, its column counted in characters.
Mark PlaceOf(std::string_view text, std::size_t offset) {
    Mark mark{1, 1};
    for (std::size_t pos = 0; pos < offset;) {
        if (const std::size_t width = BreakAt(text, pos)) {
            ++mark.line;
            mark.column = 1;
            pos += width;
        } else {
            if (!IsUtf8Continuation(text[pos])) ++mark.column;
            ++pos;
        }
    }
    return mark;
}

// What the reader could not take at `offset`: a byte that is no UTF-8, or a character that YAML
// does not allow. It names the byte where it stopped, which for a sequence cut short is the byte
// that cannot continue it; the place given is always that of the character's first byte.
std::string ReaderFailure(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        const auto byte = static_cast<unsigned char>(text[offset - back]);
        if (IsUtf8Continuation(static_cast<char>(byte))) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) offset -= back;
        break;
    }
    std::size_t pos = offset;
    bool valid = false;
    const char32_t character = pos < text.size() ? Unicode::DecodeUtf8(text, pos, valid) : 0;
    char name[16] = "";
    if (valid) std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    return (valid ? "invalid character " + std::string(name) : std::string("invalid UTF-8")) +
           At(PlaceOf(text, offset));
}

// The %TAG directives of any document are at most as many as the lines starting with "%TAG"
// since the last line starting with "---" (some may be text inside a scalar).
void CheckTagDirectives(std::string_view text) {
    int directives = 0;
    Mark mark{1, 1};
    for (std::size_t pos = 0; pos < text.size();) {
        const std::string_view line = text.substr(pos, 4);
        if (line == "%TAG" && ++directives > MaxTagDirectives)
            throw std::runtime_error("a document has more than " + std::to_string(MaxTagDirectives) +
                                     " %TAG directives" + At(mark));
        if (line.starts_with("---")) directives = 0;
        // To the start of the next line.
        std::size_t width = 0;
        while (pos < text.size() && (width = BreakAt(text, pos)) == 0)
            pos = std::min(text.find_first_of("\r\n\xC2\xE2", pos + 1), text.size());
        pos += width;
        ++mark.line;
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

// Converts the reader's events as they come, without building the reader's document. The first
// document is recorded compactly (an alias as a reference to the node it repeats) and written out
// once the whole text has been read; the others are only checked.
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
        if (!yaml_parser_initialize(&parser_))
            throw std::runtime_error("the YAML reader could not be started");
        // The text is UTF-8 whatever its first bytes say: a UTF-16 byte-order mark is no UTF-8.
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
    ~YamlConverter() { yaml_parser_delete(&parser_); }
    YamlConverter(const YamlConverter&) = delete;
    YamlConverter& operator=(const YamlConverter&) = delete;

    std::string Convert() {
        for (;;) {
            Event event;
            if (!Next(event)) break;
            const yaml_event_t& e = event.value;
            switch (e.type) {
                case YAML_DOCUMENT_START_EVENT:
                    StartDocument();
                    break;
                case YAML_DOCUMENT_END_EVENT:
                    inDocument_ = false;
                    break;
                case YAML_MAPPING_START_EVENT:
                    StartCollection(true, e.data.mapping_start.anchor, e.start_mark);
                    break;
                case YAML_SEQUENCE_START_EVENT:
                    StartCollection(false, e.data.sequence_start.anchor, e.start_mark);
                    break;
                case YAML_MAPPING_END_EVENT:
                case YAML_SEQUENCE_END_EVENT:
                    EndCollection();
                    break;
                case YAML_SCALAR_EVENT:
                    Scalar(e);
                    break;
                case YAML_ALIAS_EVENT:
                    Alias(e);
                    break;
                default:
                    break;
            }
        }
        if (documentError_) throw std::runtime_error(documentError_->message);
        if (conversionError_) throw std::runtime_error(*conversionError_);
        std::string json;
        // Compact: indentation would make a deep document many times its size, and the commands
        // parse the text again, so its layout does not matter.
        if (entries_.empty() || (entries_[0].kind == Kind::Value && Text(entries_[0]) == "null")) return "{}";
        YamlNodeToJson(0, json);
        return json;
    }

  private:
    // One event of the reader, released when it goes.
    struct Event {
        Event() = default;
        ~Event() { yaml_event_delete(&value); }
        Event(const Event&) = delete;
        Event& operator=(const Event&) = delete;
        yaml_event_t value{};
    };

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
        // What the node would add to a tree, and the containers it nests, itself included.
        std::size_t bytes = 0;
        int levels = 0;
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

    // Reads the next event into `event`; false after the end of the text. A syntax error throws
    // with its position.
    bool Next(Event& event) {
        if (streamEnded_) return false;
        if (yaml_parser_parse(&parser_, &event.value)) {
            streamEnded_ = event.value.type == YAML_STREAM_END_EVENT;
            return true;
        }
        // A document that was read in full is checked before the next one is read.
        if (documentError_ && (documentError_->document < document_ || !inDocument_))
            throw std::runtime_error(documentError_->message);
        switch (parser_.error) {
            case YAML_MEMORY_ERROR:
                throw std::runtime_error("the YAML text needs more memory than there is");
            case YAML_READER_ERROR:
                throw std::runtime_error(ReaderFailure(text_, parser_.problem_offset));
            default:
                break;
        }
        std::string message = parser_.problem ? parser_.problem : "invalid YAML";
        message += At(MarkOf(parser_.problem_mark));
        if (parser_.context)
            message.append(" (").append(parser_.context).append(At(MarkOf(parser_.context_mark))) += ')';
        throw std::runtime_error(message);
    }

    std::string_view Text(const Entry& entry) const {
        return std::string_view(texts_).substr(entry.at, entry.size);
    }

    // Failures found while the text is still being read; only the first of each kind counts.
    void DocumentFailure(std::string message) {
        if (!documentError_) documentError_ = Failure{std::move(message), document_};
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

    Anchor& Define(std::string_view name) {
        Anchor& anchor = anchors_[std::string(name)];
        anchor = Anchor();
        anchor.definition = ++definitions_;
        return anchor;
    }

    void StartCollection(bool mapping, const yaml_char_t* anchorName, const yaml_mark_t& start) {
        if (NextIsKey())
            throw std::runtime_error("a mapping or sequence cannot be a key of a JSON object" +
                                     At(MarkOf(start)));
        if (open_.size() == MaxNesting) throw std::runtime_error(NestsTooDeep() + At(MarkOf(start)));
        if (!collectionJustOpened_) awaitingFirstScalar_.clear();
        collectionJustOpened_ = true;

        Open opened{mapping, true, entries_.size(), texts_.size(), NodeBytes, 1, {}, 0, noNames_, {}};
        if (anchorName) {
            opened.anchor = reinterpret_cast<const char*>(anchorName);
            opened.definition = Define(opened.anchor).definition;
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

    // A key's name, checked against the mapping's other keys: written keys by their text whatever
    // the quoting, alias keys by their anchor. A written key and an alias key, or two alias keys,
    // may still give the same name: the member then keeps the first position and takes the last value.
    void Key(std::string_view text, bool throughAlias, Mark mark) {
        Open& mapping = open_.back();
        mapping.bytes += text.size();
        if (!converting_ && throughAlias) return;
        const std::size_t entry = AddText(Kind::Name, Json::Value::String(std::string(text)));
        const auto [found, added] = mapping.names.insert(entry);
        if (!added && !throughAlias && entries_[*found].writtenKey)
            return DocumentFailure("duplicate key" + At(mark));
        if (!added && converting_) entries_[mapping.entry].namesCollide = true;
        if (!throughAlias) entries_[*found].writtenKey = true;
    }

    // Records a scalar value; answers whether it did.
    bool Value(std::string_view text, bool quoted, Mark mark) {
        if (!converting_) return false;
        try {
            const std::optional<Json::Value> value = YamlScalarToJsonValue(text, quoted, mark);
            AddText(Kind::Value, value.value_or(Json::Value()));
            return true;
        } catch (const std::runtime_error& e) {
            ConversionFailure(e.what());
            return false;
        }
    }

    void Scalar(const yaml_event_t& event) {
        collectionJustOpened_ = false;
        const auto& scalar = event.data.scalar;
        const bool quoted = scalar.style == YAML_SINGLE_QUOTED_SCALAR_STYLE ||
                            scalar.style == YAML_DOUBLE_QUOTED_SCALAR_STYLE;
        Mark mark = MarkOf(event.start_mark);
        // A quoted scalar's place is that of its text, after the opening quote (when no anchor or
        // tag stands before it).
        if (quoted && !scalar.anchor && !scalar.tag) ++mark.column;
        MarkFirstScalar(mark);
        const std::string_view text(reinterpret_cast<const char*>(scalar.value), scalar.length);
        const std::size_t entry = entries_.size();
        bool written = false;
        if (NextIsKey()) {
            Key(text, false, mark);
        } else {
            written = Value(text, quoted, mark);
            Finished(NodeBytes + text.size(), 0);
        }
        if (scalar.anchor) {
            Anchor& anchor = Define(reinterpret_cast<const char*>(scalar.anchor));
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

    void Alias(const yaml_event_t& event) {
        collectionJustOpened_ = false;
        // The place of the anchor's name, after the "*".
        Mark mark = MarkOf(event.start_mark);
        ++mark.column;
        MarkFirstScalar(mark);
        const std::string name(reinterpret_cast<const char*>(event.data.alias.anchor));
        const bool key = NextIsKey();
        const auto found = anchors_.find(name);
        if (found == anchors_.end()) return DocumentFailure("unknown anchor '" + name + "'" + At(mark));
        Anchor& anchor = found->second;
        if (key) {
            if (!open_.back().aliasKeys.insert(name).second)
                return DocumentFailure("duplicate key" + At(mark));
            if (!anchor.scalar && converting_)
                return ConversionFailure("a mapping or sequence cannot be a key of a JSON object" +
                                         At(anchor.mark));
            return Key(anchor.text, true, anchor.mark);
        }
        Finished(anchor.bytes, anchor.levels);
        if (!converting_) return;
        if (!anchor.complete)
            return ConversionFailure("the alias '" + name + "'" + At(mark) +
                                     " repeats a node that holds it: the document would nest deeper than " +
                                     std::to_string(MaxNesting) + " levels");
        if (static_cast<int>(open_.size()) + anchor.levels > MaxNesting)
            return ConversionFailure("YAML aliases nest the document deeper than " +
                                     std::to_string(MaxNesting) + " levels" + At(mark));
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
    yaml_parser_t parser_{};
    bool streamEnded_ = false;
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
    std::optional<Failure> documentError_;
    std::optional<std::string> conversionError_;
};

}  // namespace

std::string YamlToJson(std::string_view text) {
    CheckTagDirectives(text);
    return YamlConverter(text).Convert();
}

}  // namespace Korvane::Cli::Input
