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
#include <vector>

#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

namespace {

namespace Unicode = Platform::Unicode;

// Aliases can multiply a small text into an enormous tree (and a self-referring anchor into an
// endless one); past these bounds the file is refused instead of exhausting memory or the stack.
// What aliases add may grow with the text, as a text without them does: so the bound is a
// multiple of the text's size, with a floor for small files that reuse an anchor often.
constexpr int MaxNesting = Json::MaxDepth;
constexpr std::size_t MinBytesThroughAliases = 4u << 20;
constexpr std::size_t BytesThroughAliasesPerTextByte = 4;
// What one converted node costs besides its text.
constexpr std::size_t NodeBytes = sizeof(Json::Value);

struct ConversionState {
    int depth = 0;
    int aliasDepth = 0;
    std::size_t bytesThroughAliases = 0;
    std::size_t maxBytesThroughAliases = MinBytesThroughAliases;
};
thread_local ConversionState state;

// Counts what a node adds to the tree when it is reached through an alias.
void CountThroughAlias(std::size_t bytes) {
    if (state.aliasDepth == 0) return;
    state.bytesThroughAliases += bytes;
    if (state.bytesThroughAliases > state.maxBytesThroughAliases)
        throw std::runtime_error("YAML aliases expand to more than " +
                                 std::to_string(state.maxBytesThroughAliases) + " bytes");
}

// Tracks one level of the node being converted; restores the state when it is left, also by an exception.
class NestingGuard {
  public:
    explicit NestingGuard(bool throughAlias) : throughAlias_(throughAlias) {
        if (state.depth >= MaxNesting)
            throw std::runtime_error("YAML aliases nest the document deeper than " +
                                     std::to_string(MaxNesting) + " levels");
        // Only counted once nothing can throw, so that the destructor's undoing matches.
        ++state.depth;
        if (throughAlias_) ++state.aliasDepth;
    }
    ~NestingGuard() {
        --state.depth;
        if (throughAlias_) --state.aliasDepth;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    bool throughAlias_;
};

std::string At(int line, int column) {
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The position of a node's first scalar (of an alias: its name); the library counts from zero.
std::string At(fy_node* node) {
    while (node && !fy_node_is_scalar(node)) {
        void* iterator = nullptr;
        if (fy_node_is_mapping(node)) {
            fy_node_pair* pair = fy_node_mapping_iterate(node, &iterator);
            node = pair ? fy_node_pair_key(pair) : nullptr;
        } else {
            node = fy_node_sequence_iterate(node, &iterator);
        }
    }
    const fy_mark* mark = node ? fy_token_start_mark(fy_node_get_scalar_token(node)) : nullptr;
    return mark ? At(mark->line + 1, mark->column + 1) : std::string();
}

std::string_view ScalarText(fy_node* node) {
    std::size_t length = 0;
    const char* text = fy_node_get_scalar(node, &length);
    return text ? std::string_view(text, length) : std::string_view();
}

fy_node* ResolveAlias(fy_node* alias) {
    fy_node* target = fy_node_resolve_alias(alias);
    if (!target)
        throw std::runtime_error("unknown anchor '" + std::string(ScalarText(alias)) + "'" + At(alias));
    return target;
}

// The reader's own duplicate-key test compares every key with every other one, which takes
// seconds on a mapping of some thousand keys; so it is off, and done here by hashing the keys.
// Keys are equal as the reader judges them: scalars by their text whatever the quoting, aliases
// by their anchor name (keys that are collections never get this far).
void CheckDuplicateKeys(fy_node* mapping) {
    std::unordered_set<std::string> names;
    void* iterator = nullptr;
    while (fy_node_pair* pair = fy_node_mapping_iterate(mapping, &iterator)) {
        fy_node* key = fy_node_pair_key(pair);
        std::string name(fy_node_is_alias(key) ? "*" : "=");
        name += ScalarText(key);
        if (!names.insert(std::move(name)).second) throw std::runtime_error("duplicate key" + At(key));
    }
}

// Every document is checked in full, also where the conversion never looks (other documents,
// non-scalar keys): no duplicate keys, and every alias names an anchor. Walked without recursion
// and without following aliases.
void CheckDocument(fy_node* root) {
    std::vector<fy_node*> pending{root};
    while (!pending.empty()) {
        fy_node* node = pending.back();
        pending.pop_back();
        if (!node) continue;
        if (fy_node_is_alias(node)) {
            ResolveAlias(node);
        } else if (fy_node_is_mapping(node)) {
            CheckDuplicateKeys(node);
            void* iterator = nullptr;
            while (fy_node_pair* pair = fy_node_mapping_iterate(node, &iterator)) {
                pending.push_back(fy_node_pair_key(pair));
                pending.push_back(fy_node_pair_value(pair));
            }
        } else if (fy_node_is_sequence(node)) {
            void* iterator = nullptr;
            while (fy_node* item = fy_node_sequence_iterate(node, &iterator)) pending.push_back(item);
        }
    }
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
// where a scalar may begin (after an indicator or at the start of a line), so that an
// apostrophe inside plain text hides nothing.
void CheckFlowNesting(std::string_view text) {
    int depth = 0;
    int line = 1;
    std::size_t lineStart = 0;
    bool scalarMayBegin = true;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        const bool blankAfter = pos + 1 == text.size() || text[pos + 1] == ' ' || text[pos + 1] == '\t' ||
                                text[pos + 1] == '\n' || text[pos + 1] == '\r';
        if (c == '\n') {
            ++line;
            lineStart = pos + 1;
            scalarMayBegin = true;
        } else if (c == '#' && (pos == lineStart || text[pos - 1] == ' ' || text[pos - 1] == '\t')) {
            pos = std::min(text.find('\n', pos), text.size()) - 1;
        } else if ((c == '\'' || c == '"') && scalarMayBegin) {
            // To the closing quote: '' inside single quotes and \" inside double quotes are no end.
            for (++pos; pos < text.size(); ++pos) {
                if (text[pos] == '\n') {
                    ++line;
                    lineStart = pos + 1;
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
            scalarMayBegin = false;
        } else if ((c == '[' || c == '{') && (scalarMayBegin || depth > 0)) {
            if (++depth > MaxNesting)
                throw std::runtime_error("the document nests deeper than " + std::to_string(MaxNesting) +
                                         " levels" + At(line, static_cast<int>(pos - lineStart) + 1));
            scalarMayBegin = true;
        } else if (c == ']' || c == '}') {
            depth = std::max(depth - 1, 0);
            scalarMayBegin = false;
        } else if (c == ',' || ((c == ':' || c == '-' || c == '?') && blankAfter)) {
            scalarMayBegin = true;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            scalarMayBegin = false;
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

std::string At(const fy_event* event) {
    const fy_mark* mark = fy_event_start_mark(const_cast<fy_event*>(event));
    return mark ? At(mark->line + 1, mark->column + 1) : std::string();
}

struct DiagDeleter {
    void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
};
struct ParserDeleter {
    void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
};
struct DocumentDeleter {
    fy_parser* parser;
    void operator()(fy_document* document) const { fy_parse_document_destroy(parser, document); }
};
using DocumentPtr = std::unique_ptr<fy_document, DocumentDeleter>;

// Documents belong to the parser that loaded them and must go before it.
class YamlReader {
  public:
    explicit YamlReader(std::string_view text) {
        fy_diag_cfg diagConfig;
        fy_diag_cfg_default(&diagConfig);
        diagConfig.fp = nullptr;
        diagConfig.output_fn = [](fy_diag*, void*, const char*, std::size_t) {};
        diag_.reset(fy_diag_create(&diagConfig));
        if (!diag_) throw std::runtime_error("the YAML reader could not be started");
        fy_diag_set_collect_errors(diag_.get(), true);

        fy_parse_cfg parseConfig{};
        // No document resolution: it would apply "<<" merges. Duplicate keys: see CheckDuplicateKeys.
        // Nesting: see CheckShape, which allows what JSON allows.
        parseConfig.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_ALLOW_DUPLICATE_KEYS |
                                                            FYPCF_DISABLE_DEPTH_LIMIT);
        parseConfig.diag = diag_.get();
        parser_.reset(fy_parser_create(&parseConfig));
        if (!parser_ || fy_parser_set_string(parser_.get(), text.data(), text.size()) != 0)
            throw std::runtime_error("the YAML reader could not be started");
    }

    // The next document, or null at the end of the text; a load error throws with its position.
    DocumentPtr Next() {
        DocumentPtr document(fy_parse_load_document(parser_.get()), DocumentDeleter{parser_.get()});
        void* iterator = nullptr;
        if (const fy_diag_error* error = fy_diag_errors_iterate(diag_.get(), &iterator))
            throw std::runtime_error(std::string(error->msg ? error->msg : "invalid YAML") +
                                     At(error->line, error->column));
        if (!document && fy_diag_got_error(diag_.get())) throw std::runtime_error("invalid YAML");
        return document;
    }

    // Walks the text's events, which costs memory only for the open collections, and refuses
    // before any document is built what would make the tree too deep, or what JSON cannot hold
    // (a mapping or sequence as a key, whose comparison with every other key is quadratic too).
    // A syntax error ends the walk: loading the documents reports it.
    void CheckShape() {
        struct Open {
            bool mapping;
            bool atKey;
        };
        std::vector<Open> open;
        const auto event = [this](fy_event* e) {
            return std::unique_ptr<fy_event, EventDeleter>(e, {parser_.get()});
        };
        while (const auto e = event(fy_parser_parse(parser_.get()))) {
            const bool collection = e->type == FYET_MAPPING_START || e->type == FYET_SEQUENCE_START;
            if (collection || e->type == FYET_SCALAR || e->type == FYET_ALIAS) {
                if (!open.empty() && open.back().mapping) {
                    if (collection && open.back().atKey)
                        throw std::runtime_error("a mapping or sequence cannot be a key of a JSON object" +
                                                 At(e.get()));
                    open.back().atKey = !open.back().atKey;
                }
            }
            if (collection) {
                if (open.size() == MaxNesting)
                    throw std::runtime_error("the document nests deeper than " + std::to_string(MaxNesting) +
                                             " levels" + At(e.get()));
                open.push_back({e->type == FYET_MAPPING_START, true});
            } else if (e->type == FYET_MAPPING_END || e->type == FYET_SEQUENCE_END) {
                if (!open.empty()) open.pop_back();
            }
        }
    }

  private:
    struct EventDeleter {
        fy_parser* parser;
        void operator()(fy_event* event) const { fy_parser_event_free(parser, event); }
    };

    std::unique_ptr<fy_diag, DiagDeleter> diag_;
    std::unique_ptr<fy_parser, ParserDeleter> parser_;
};

}  // namespace

std::string KorvaneActionBase::YamlToJson(std::string_view text) {
    CheckText(text);
    CheckFlowNesting(text);
    YamlReader(text).CheckShape();
    YamlReader reader(text);
    const auto first = reader.Next();
    if (!first) return "{}";
    CheckDocument(fy_document_root(first.get()));
    while (const auto next = reader.Next()) CheckDocument(fy_document_root(next.get()));

    state = {};
    state.maxBytesThroughAliases =
        std::max(MinBytesThroughAliases, BytesThroughAliasesPerTextByte * text.size());
    const std::optional<Json::Value> value = YamlNodeToJson(fy_document_root(first.get()));
    // Compact: indentation would make a deep document many times its size, and the commands
    // parse the text again, so its layout does not matter.
    return value ? Json::ToCompact(*value) : "{}";
}

std::optional<Json::Value> KorvaneActionBase::YamlNodeToJson(fy_node* node) {
    if (!node) return std::nullopt;
    const bool alias = fy_node_is_alias(node);
    if (alias) node = ResolveAlias(node);
    const NestingGuard guard(alias);
    CountThroughAlias(NodeBytes);
    switch (fy_node_get_type(node)) {
        case FYNT_MAPPING:
            return YamlMappingToJsonObject(node);
        case FYNT_SEQUENCE:
            return YamlSequenceToJsonArray(node);
        case FYNT_SCALAR:
            return YamlScalarToJsonValue(node);
    }
    return std::nullopt;
}

Json::Value KorvaneActionBase::YamlMappingToJsonObject(fy_node* mapping) {
    Json::Value object = Json::Value::Object();
    auto& members = object.Members();
    // Names that collide keep the first position and the last value; indexed to stay linear.
    std::unordered_map<std::string, std::size_t> positions;
    void* iterator = nullptr;
    while (fy_node_pair* pair = fy_node_mapping_iterate(mapping, &iterator)) {
        fy_node* key = fy_node_pair_key(pair);
        if (fy_node_is_alias(key)) key = ResolveAlias(key);
        if (key && !fy_node_is_scalar(key))
            throw std::runtime_error("a mapping or sequence cannot be a key of a JSON object" + At(key));
        std::string name(key ? ScalarText(key) : std::string_view());
        CountThroughAlias(name.size());
        Json::Value value = YamlNodeToJson(fy_node_pair_value(pair)).value_or(Json::Value());
        const auto [position, added] = positions.try_emplace(name, members.size());
        if (added)
            members.emplace_back(std::move(name), std::move(value));
        else
            members[position->second].second = std::move(value);
    }
    return object;
}

Json::Value KorvaneActionBase::YamlSequenceToJsonArray(fy_node* sequence) {
    Json::Value array = Json::Value::Array();
    void* iterator = nullptr;
    while (fy_node* item = fy_node_sequence_iterate(sequence, &iterator))
        array.Push(YamlNodeToJson(item).value_or(Json::Value()));
    return array;
}

std::optional<Json::Value> KorvaneActionBase::YamlScalarToJsonValue(fy_node* scalar) {
    std::size_t length = 0;
    const char* raw = fy_node_get_scalar(scalar, &length);
    if (!raw) return std::nullopt;
    const std::string_view text(raw, length);
    CountThroughAlias(length);

    // Quoting is how YAML says "this is text": a quoted postal code "01234" must not lose its zero.
    const fy_node_style style = fy_node_get_style(scalar);
    if (style == FYNS_SINGLE_QUOTED || style == FYNS_DOUBLE_QUOTED)
        return Json::Value::String(std::string(text));

    if (text == "~" || Unicode::EqualsIgnoreCase(text, "null")) return std::nullopt;
    if (Unicode::EqualsIgnoreCase(text, "true")) return Json::Value::Bool(true);
    if (Unicode::EqualsIgnoreCase(text, "false")) return Json::Value::Bool(false);
    if (const auto integer = ParseInteger(text)) return Json::Value::Number(*integer);
    if (const auto number = ParseDouble(text)) {
        try {
            return Json::Value::Number(*number);
        } catch (const std::invalid_argument&) {
            throw std::runtime_error("'" + std::string(text) +
                                     "' is not a finite number and cannot be written as JSON" + At(scalar));
        }
    }
    return Json::Value::String(std::string(text));
}

}  // namespace Korvane::Cli::Actions
