#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// Turns a JSON value into TOON: objects as indented "key: value" lines (single-member chains
// folded into dotted keys), scalar arrays on one line, arrays of uniform flat objects as a
// header and comma-separated rows, anything else as "- " items. Every line ends with "\n",
// whatever the platform, so the text reads the same everywhere.
class ToonWriter {
  public:
    ToonWriter() = delete;

    static std::string Write(const Json::Value& root);
    // A list at the top, its shape found first and its lines written after, item by item,
    // handed to `out` in blocks.
    static void WriteList(const ListItems& items, OutputTarget& out);

  private:
    static void AppendObject(std::string& out, const Json::Value& object, int depth);
    static void AppendField(std::string& out, const std::string& name, const Json::Value& value, int depth);
    // `key` is empty for an array without a key (the root, or a list item). `target`, when
    // given, takes each full block between two items.
    static void AppendArray(std::string& out, std::string_view key, const ListItems& items, int depth,
                            OutputTarget* target);
    static void AppendListItem(std::string& out, const Json::Value& element, int depth);
    static const Json::Member* TryGetSingleProperty(const Json::Value& object);
    // The text builders append to the buffer, so that no piece is built apart and copied.
    static void FormatScalar(std::string& out, const Json::Value& value);
    static void EncodeString(std::string& out, std::string_view text);
    static void EncodeKeySegment(std::string& out, std::string_view segment);
    static bool NeedsQuoting(std::string_view text);
    static bool IsNumericLike(std::string_view text);
    static bool IsIdentifier(std::string_view text);
    // The text with its escapes, without the surrounding quotation marks.
    static void Escape(std::string& out, std::string_view text);
};

}  // namespace Korvane::Cli::Output
