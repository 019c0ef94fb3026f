#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/output/RenderedNames.h"
#include "Korvane.Cli/output/TextBuffer.h"

namespace Korvane::Cli::Output {

class PagedResult;

// Turns a JSON value into TOON: objects as indented "key: value" lines (single-member chains
// folded into dotted keys), scalar arrays on one line, arrays of uniform flat objects as a
// header and comma-separated rows, anything else as "- " items. Every line ends with "\n",
// whatever the platform, so the text reads the same everywhere.
class ToonWriter {
  public:
    ToonWriter() = delete;

    static std::string Write(const Json::Value& root);
    // A whole document, parsed or read in place from checked text, handed to `out` in blocks.
    static void WriteDocument(const Json::Value& root, OutputTarget& out);
    static void WriteDocument(const JsonView& root, OutputTarget& out);
    // A paged result, its list written item by item from the bounds the reader found.
    static void WriteDocument(const PagedResult& paged, OutputTarget& out);
    // A list at the top, its shape found first and its lines written after, item by item,
    // handed to `out` in blocks.
    static void WriteList(const ListItems& items, OutputTarget& out);

  private:
    // Each takes a parsed value or a view of checked text alike, and the names rendered so far.
    // `target`, when given, takes each full block of what is written.
    template <typename Node>
    static void AppendDocument(TextBuffer& out, const Node& root, OutputTarget* target);
    // `paged`, when a PagedResult, is the result whose list stands in the object; the type of
    // none costs no test.
    template <typename Node, typename Paged = std::nullptr_t>
    static void AppendObject(TextBuffer& out, const Node& object, int depth, OutputTarget* target,
                             RenderedNames& names, Paged paged = nullptr);
    // The members of a chain of single-member objects, folded into one dotted key after `key`.
    template <typename Node>
    static void AppendChain(TextBuffer& out, TextBuffer& key, const Node& object, int depth,
                            OutputTarget* target, RenderedNames& names);
    // The field under `key`, its value anything but a single-member object.
    template <typename Node>
    static void AppendKeyed(TextBuffer& out, std::string_view key, const Node& value, int depth,
                            OutputTarget* target, RenderedNames& names);
    // `key` is empty for an array without a key (the root, or a list item). `target`, when
    // given, takes each full block between two items.
    static void AppendArray(TextBuffer& out, std::string_view key, const ListItems& items, int depth,
                            OutputTarget* target, RenderedNames& names);
    template <typename Node>
    static void AppendListItem(TextBuffer& out, const Node& element, int depth, RenderedNames& names);
    // The text builders append to the buffer, so that no piece is built apart and copied.
    template <typename Node>
    static void FormatScalar(TextBuffer& out, const Node& value);
    static void EncodeString(TextBuffer& out, std::string_view text);
    // A member name as RenderedNames keeps it.
    static void RenderKey(std::string& text, std::string_view name);
    static void EncodeKeySegment(TextBuffer& out, std::string_view segment);
    static bool NeedsQuoting(std::string_view text);
    static bool IsNumericLike(std::string_view text);
    // The text with its escapes, without the surrounding quotation marks.
    static void Escape(TextBuffer& out, std::string_view text);
};

}  // namespace Korvane::Cli::Output
