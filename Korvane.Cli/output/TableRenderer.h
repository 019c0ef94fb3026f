#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ColumnResolver.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

// The box-drawn tables: one row per item of a list, or the Field/Value view of one object.
// Widths count UTF-16 code units; a table too wide for the terminal hides columns from the
// right instead of narrowing them.
class TableRenderer {
  public:
    TableRenderer() = delete;

    using Row = std::vector<std::string>;

    // Print nothing when the list is not an array.
    static void RenderArray(const Json::Value& list, const std::vector<std::string>& columns, bool noColor,
                            OutputTarget& out = OutputTarget::Console());
    static void RenderArray(const ListItems& list, const std::vector<std::string>& columns, bool noColor,
                            OutputTarget& out = OutputTarget::Console());
    // Prints nothing when the element is not an object.
    static void RenderObject(const Json::Value& object, bool noColor,
                             OutputTarget& out = OutputTarget::Console());

    // Numeric columns (none in the object view) have their data cells right-aligned.
    static void RenderTable(const std::vector<std::string>& headers, const std::vector<Row>& rows,
                            const std::optional<std::vector<bool>>& numeric, bool noColor, OutputTarget& out);
    // Appends one table line (without its line end) to `line`.
    static void FormatRow(std::string& line, const Row& cells, const std::vector<int>& widths,
                          const std::optional<std::vector<bool>>& numeric, int visible, int hidden,
                          bool noColor, bool header);
    // Marks the columns that do not fit with the width -1, from the right; never the first.
    static std::vector<int> FitWidths(std::vector<int> widths, int maxLineWidth);
    static std::string Truncate(std::string_view text, int width);
    static void FlattenObject(const Json::Value& object, const std::string& prefix, std::vector<Row>& rows);
    static std::string FormatValue(const Json::Value& value);
};

}  // namespace Korvane::Cli::Output
