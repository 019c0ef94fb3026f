#include "Korvane.Cli/output/YamlWriter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "Korvane.Cli/output/ByteScan.h"
#include "Korvane.Cli/output/ItemsInOrder.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/PagedResult.h"
#include "Korvane.Cli/output/RenderedNames.h"
#include "Korvane.Cli/output/TextBuffer.h"
#include "Korvane.Cli/output/WrongKind.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Output {

namespace {

// `out`, when given, takes each full block of what the YAML writers append. `paged`, when a
// PagedResult, is the result whose list stands in the object; the type of none costs no test.
template <typename Node, typename Paged = std::nullptr_t>
void AppendYamlBlock(TextBuffer& buffer, const Node& element, int depth, OutputTarget* out,
                     RenderedNames& names, Paged paged = nullptr);

template <typename Node, typename Paged = std::nullptr_t>
void WriteYamlValue(const Node& root, OutputTarget& out, Paged paged = nullptr) {
    std::string text;
    TextBuffer buffer(text);
    RenderedNames names;
    AppendYamlBlock(buffer, root, 0, &out, names, paged);
    buffer.Flush(out);
}

void AppendYamlList(TextBuffer& buffer, const ListItems& items, int depth, OutputTarget* out,
                    RenderedNames& names);

// Texts that YAML readers (1.2 core schema, and the 1.1 forms they still apply) resolve to
// booleans, nulls or special keys rather than strings.
constexpr std::string_view ReservedWords[] = {"~",  "null", "true", "false", "yes",
                                              "no", "on",   "off",  "y",     "n"};
constexpr std::size_t LongestReservedWord =
    std::ranges::max(ReservedWords, {}, &std::string_view::size).size();

// Whether the text is the ASCII word, ignoring case. Only U+0131 and U+017F, two bytes each,
// upper-case to ASCII letters, so a text of another length is told apart without comparing.
bool IsWordIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && text.size() <= 2 * word.size() &&
           Platform::Unicode::EqualsIgnoreCase(text, word);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllOf(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// Any number that a YAML reader or the invariant number parser would see: decimal forms with
// '_' separators, fractions and exponents; 0x, 0o and 0b forms; infinities and NaN. (The
// surrounding white space that the invariant parser allows gets a string quoted anyway.)
bool LooksNumeric(std::string_view text) {
    namespace Unicode = Platform::Unicode;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    for (std::string_view word : {"infinity", "nan", ".inf", ".nan"})
        if (IsWordIgnoringCase(text, word)) return true;
    if (text.size() > 2 && text[0] == '0') {
        const std::string_view rest = text.substr(2);
        switch (text[1]) {
            case 'x':
            case 'X':
                return AllOf(rest, "0123456789abcdefABCDEF_");
            case 'o':
            case 'O':
                return AllOf(rest, "01234567_");
            case 'b':
            case 'B':
                return AllOf(rest, "01_");
            default:
                break;
        }
    }
    // The mantissa, digits, '_' and '.' with a digit among them, starts the text.
    if (text.empty() || !(IsDigit(text[0]) || text[0] == '_' || text[0] == '.')) return false;
    std::size_t mantissaEnd = 0;
    bool digit = false;
    for (; mantissaEnd < text.size(); ++mantissaEnd) {
        const char c = text[mantissaEnd];
        if (IsDigit(c)) {
            digit = true;
        } else if (c != '_' && c != '.') {
            break;
        }
    }
    if (!digit) return false;
    std::string_view exponent = text.substr(mantissaEnd);
    if (exponent.empty()) return true;
    if (exponent[0] != 'e' && exponent[0] != 'E') return false;
    exponent.remove_prefix(1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    return AllOf(exponent, "0123456789");
}

// A YAML 1.1 date: yyyy-m-d (a date with a time holds ':' and is quoted anyway).
bool LooksLikeDate(std::string_view text) {
    const auto digits = [&](std::size_t& pos, std::size_t min, std::size_t max) {
        std::size_t count = 0;
        while (pos < text.size() && count < max && IsDigit(text[pos])) ++pos, ++count;
        return count >= min;
    };
    std::size_t pos = 0;
    return digits(pos, 4, 4) && pos < text.size() && text[pos++] == '-' && digits(pos, 1, 2) &&
           pos < text.size() && text[pos++] == '-' && digits(pos, 1, 2) && pos == text.size();
}

// Characters a YAML stream cannot hold raw: controls (tab included), DEL, the C1 controls,
// the Unicode line and paragraph separators, the byte-order mark and the non-characters.
bool MustEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE ||
           c == 0xFFFF;
}

// What a byte means to the quoting test: nothing (0), a string that takes quotes wherever the
// byte stands (the controls, DEL, and the ASCII characters YAML gives a meaning), or a character
// beyond ASCII to look at.
enum YamlByte : std::uint8_t { QuotedAnywhere = 1, BeyondAscii = 2 };

constexpr ByteClasses YamlByteTable() {
    ByteClasses table{};
    for (std::size_t c = 0; c < 0x20; ++c) table[c] = QuotedAnywhere;
    table[0x7F] = QuotedAnywhere;
    for (const char c : std::string_view("\n\r:#[]{},&*!|'\""))
        table[static_cast<std::size_t>(c)] = QuotedAnywhere;
    for (std::size_t c = 0x80; c < 0x100; ++c) table[c] = BeyondAscii;
    return table;
}
constexpr ByteClasses YamlBytes = YamlByteTable();

// A two-byte character from U+00C0 to U+07FF at `pos`: valid, printable and no white space, so
// neither the quoting test nor the escapes need decode it.
bool IsPlainTwoByte(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    return lead >= 0xC3 && lead <= 0xDF && pos + 1 < text.size() &&
           (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80;
}

// What the first byte of a text tells the quoting test.
enum YamlLead : std::uint8_t {
    // An indicator that cannot start a plain scalar, or a blank: quoted.
    IndicatorLead = 1,
    // May start "=", "<<" or "...", which are quoted.
    MarkerLead = 2,
    // May start a reserved word (~ null true false yes no on off y n), a number (a sign, a
    // digit, '.' or '_', infinity, nan) or a date; beyond ASCII, a character that upper-cases
    // to a letter of one.
    OtherTypeLead = 4,
};

constexpr std::array<std::uint8_t, 0x100> YamlLeadTable() {
    std::array<std::uint8_t, 0x100> table{};
    for (const char c : std::string_view("-?@`%> ")) table[static_cast<unsigned char>(c)] |= IndicatorLead;
    for (const char c : std::string_view("=<.")) table[static_cast<unsigned char>(c)] |= MarkerLead;
    for (const char c : std::string_view("~nNtTfFyYoOiI+._0123456789"))
        table[static_cast<unsigned char>(c)] |= OtherTypeLead;
    for (std::size_t c = 0x80; c < 0x100; ++c) table[c] |= OtherTypeLead;
    return table;
}
constexpr std::array<std::uint8_t, 0x100> YamlLeads = YamlLeadTable();

// What an invalid sequence is written as: U+FFFD.
constexpr std::string_view ReplacementUtf8 = "\xEF\xBF\xBD";

// Kept out of the plain path, which most strings take, so that path inlines where it is used.
[[gnu::noinline]] void AppendYamlQuoted(TextBuffer& buffer, std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    buffer.Append('"');
    for (std::size_t pos = 0; pos < text.size();) {
        // Printable ASCII and the common two-byte characters go as one run.
        std::size_t start = pos;
        pos = FindClassed(text, pos, EscapedInQuotes);
        while (pos < text.size() && IsPlainTwoByte(text, pos))
            pos = FindClassed(text, pos + 2, EscapedInQuotes);
        buffer.Append(text.substr(start, pos - start));
        if (pos == text.size()) break;
        start = pos;
        bool valid;
        const char32_t c = Platform::Unicode::DecodeUtf8(text, pos, valid);
        if (c == '\\' || c == '"') {
            buffer.Append('\\');
            buffer.Append(static_cast<char>(c));
        } else if (c == '\n' || c == '\r' || c == '\t') {
            buffer.Append('\\');
            buffer.Append(c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
        } else if (MustEscape(c)) {
            const bool wide = c > 0xFF;
            buffer.Append(wide ? "\\u" : "\\x");
            for (int shift = wide ? 12 : 4; shift >= 0; shift -= 4) buffer.Append(Hex[(c >> shift) & 0xF]);
        } else if (!valid) {
            buffer.Append(ReplacementUtf8);
        } else {
            buffer.Append(text.substr(start, pos - start));
        }
    }
    buffer.Append('"');
}

// Plain or quoted, by the same rules for member names and string values.
inline void AppendYamlString(TextBuffer& buffer, std::string_view text) {
    if (OutputFormatter::NeedsYamlQuoting(text)) {
        AppendYamlQuoted(buffer, text);
    } else {
        buffer.Append(text);
    }
}

// YAML 1.1 readers take an exponent for a float only with a fraction and a signed exponent
// ("1.0e+3"); other exponent forms are tagged so that every reader gets the number.
bool NeedsFloatTag(std::string_view number) {
    bool fraction = false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        if (number[i] == '.') fraction = true;
        if (number[i] != 'e' && number[i] != 'E') continue;
        const char sign = i + 1 < number.size() ? number[i + 1] : '\0';
        return !fraction || (sign != '+' && sign != '-');
    }
    return false;
}

// Readers accept an implicit key of at most 1024 characters; longer names take the explicit
// "? name" form.
constexpr std::size_t MaxImplicitKey = 1000;

void AppendIndent(TextBuffer& buffer, int depth) {
    buffer.AppendBlanks(static_cast<std::size_t>(depth) * 2);
}

template <typename Node>
void AppendYamlScalar(TextBuffer& buffer, const Node& value) {
    std::string scratch;
    switch (KindOf(value)) {
        case Json::Kind::String:
            AppendYamlString(buffer, TextOf(value, scratch));
            return;
        case Json::Kind::Number: {
            const std::string_view number = TextOf(value, scratch);
            if (NeedsFloatTag(number)) buffer.Append("!!float ");
            buffer.Append(number);
            return;
        }
        case Json::Kind::Boolean:
            buffer.Append(value.AsBool() ? "true" : "false");
            return;
        case Json::Kind::Null:
            buffer.Append("null");
            return;
        default:
            ThrowWrongKind("a scalar", value);
    }
}

// After the name and colon: a list's items in a block below, or "[]" on the same line.
void AppendYamlListValue(TextBuffer& buffer, const ListItems& items, int depth, OutputTarget* out,
                         RenderedNames& names) {
    if (items.Empty()) {
        buffer.Append(" []");
        buffer.Append(Platform::NewLine);
        return;
    }
    buffer.Append(Platform::NewLine);
    AppendYamlList(buffer, items, depth + 1, out, names);
}

// A container after the name and colon, or the dash: its block below, or "{}" or "[]".
template <typename Node>
[[gnu::noinline]] void AppendYamlContainer(TextBuffer& buffer, const Node& value, int depth,
                                           OutputTarget* out, RenderedNames& names) {
    if (value.IsArray()) return AppendYamlListValue(buffer, ListItems(value), depth, out, names);
    if (!IsEmptyContainer(value)) {
        buffer.Append(Platform::NewLine);
        AppendYamlBlock(buffer, value, depth + 1, out, names);
        return;
    }
    buffer.Append(" {}");
    buffer.Append(Platform::NewLine);
}

// After the name and colon, or the dash: a scalar on the same line, which most values are, in
// the caller's loop; a container apart.
template <typename Node>
inline void AppendYamlValue(TextBuffer& buffer, const Node& value, int depth, OutputTarget* out,
                            RenderedNames& names) {
    if (value.IsObject() || value.IsArray()) return AppendYamlContainer(buffer, value, depth, out, names);
    buffer.Append(' ');
    AppendYamlScalar(buffer, value);
    buffer.Append(Platform::NewLine);
}

template <typename Node>
void AppendYamlItem(TextBuffer& buffer, const Node& item, int depth, OutputTarget* out,
                    RenderedNames& names) {
    AppendIndent(buffer, depth);
    buffer.Append('-');
    AppendYamlValue(buffer, item, depth, out, names);
}

// The items of a list, one "-" each, or "[]" for none.
void AppendYamlList(TextBuffer& buffer, const ListItems& items, int depth, OutputTarget* out,
                    RenderedNames& names) {
    if (items.Empty()) {
        AppendIndent(buffer, depth);
        buffer.Append("[]");
        buffer.Append(Platform::NewLine);
    }
    AppendItemsInOrder(
        buffer, items, out, names,
        [depth](TextBuffer& run, const auto& item, std::size_t, RenderedNames& runNames,
                OutputTarget* runTarget) { AppendYamlItem(run, item, depth, runTarget, runNames); });
}

template <typename Node, typename Paged>
void AppendYamlBlock(TextBuffer& buffer, const Node& element, int depth, OutputTarget* out,
                     RenderedNames& names, Paged paged) {
    if (element.IsArray()) return AppendYamlList(buffer, ListItems(element), depth, out, names);
    if (!element.IsObject()) ThrowWrongKind("'Object' or 'Array'", element);
    if (IsEmptyContainer(element)) {
        AppendIndent(buffer, depth);
        buffer.Append("{}");
        buffer.Append(Platform::NewLine);
    }
    // The key's whole text, indent and colon included, is the same at the same place.
    const auto appendKey = [depth](std::string& text, std::string_view key) {
        TextBuffer out(text);
        AppendIndent(out, depth);
        const std::size_t start = out.Size();
        AppendYamlString(out, key);
        if (out.Size() - start > MaxImplicitKey) {
            out.Insert(start, "? ");
            out.Append(Platform::NewLine);
            AppendIndent(out, depth);
        }
        out.Append(':');
    };
    std::size_t position = 0;
    ForEachMember(element, [&](std::string_view key, const Node& value) {
        buffer.Append(names.Get(static_cast<std::size_t>(depth), position++, key, appendKey));
        if constexpr (std::is_same_v<Paged, const PagedResult*>) {
            if (paged->IsList(value)) return AppendYamlListValue(buffer, paged->Items(), depth, out, names);
        }
        AppendYamlValue(buffer, value, depth, out, names);
    });
}

}  // namespace

void YamlWriter::WriteDocument(const Json::Value& root, OutputTarget& out) {
    WriteYamlValue(root, out);
}

void YamlWriter::WriteDocument(const JsonView& root, OutputTarget& out) {
    WriteYamlValue(root, out);
}

void YamlWriter::WriteDocument(const PagedResult& paged, OutputTarget& out) {
    WriteYamlValue(paged.Root(), out, &paged);
}

void YamlWriter::WriteList(const ListItems& items, OutputTarget& out) {
    std::string text;
    TextBuffer buffer(text);
    RenderedNames names;
    AppendYamlList(buffer, items, 0, &out, names);
    buffer.Flush(out);
}

void OutputFormatter::AppendYamlBlock(std::string& text, const Json::Value& element, int depth) {
    TextBuffer buffer(text);
    RenderedNames names;
    Output::AppendYamlBlock(buffer, element, depth, nullptr, names);
}

void OutputFormatter::AppendYamlScalar(std::string& text, const Json::Value& value) {
    TextBuffer buffer(text);
    Output::AppendYamlScalar(buffer, value);
}

bool OutputFormatter::NeedsYamlQuoting(std::string_view text) {
    namespace Unicode = Platform::Unicode;
    if (text.empty()) return true;
    const std::uint8_t lead = YamlLeads[static_cast<unsigned char>(text[0])];
    if ((lead & IndicatorLead) != 0 || text.back() == ' ') return true;
    if ((lead & MarkerLead) != 0 && (text == "=" || text == "<<" || text.starts_with("..."))) return true;
    // One pass: an ASCII character that takes quotes, or a character that cannot stay raw, or
    // white space at either end (ASCII white space other than the blank is a control).
    for (std::size_t pos = FindClassed(text, 0, YamlBytes); pos < text.size();
         pos = FindClassed(text, pos, YamlBytes)) {
        if (YamlBytes[static_cast<unsigned char>(text[pos])] == QuotedAnywhere) return true;
        if (IsPlainTwoByte(text, pos)) {
            pos += 2;
            continue;
        }
        const bool first = pos == 0;
        bool valid;
        const char32_t c = Unicode::DecodeUtf8(text, pos, valid);
        if (!valid || MustEscape(c) || ((first || pos == text.size()) && Unicode::IsWhiteSpace(c)))
            return true;
    }
    if ((lead & OtherTypeLead) == 0) return false;
    if (text.size() <= 2 * LongestReservedWord)
        for (std::string_view word : ReservedWords)
            if (IsWordIgnoringCase(text, word)) return true;
    return LooksNumeric(text) || LooksLikeDate(text);
}

}  // namespace Korvane::Cli::Output
