#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"
#include "Korvane.Cli/output/TextBuffer.h"

namespace Korvane::Cli::Output {

// A column path split once into its segments (empty ones kept), with what its last segment
// hints at, so that a long list does not split and test the path again for every cell.
class ColumnPath {
  public:
    // Implicit: wherever a column path is asked for, its text will do.
    ColumnPath(std::string_view path);
    ColumnPath(const std::string& path) : ColumnPath(std::string_view(path)) {}
    ColumnPath(const char* path) : ColumnPath(std::string_view(path)) {}

    const std::vector<std::string>& Segments() const { return segments_; }
    bool IsDate() const { return date_; }
    bool IsAmount() const { return amount_; }

    // The value the path leads to in the item, or null when it leads nowhere.
    const Json::Value* Find(const Json::Value& item) const;

  private:
    std::vector<std::string> segments_;
    bool date_ = false;
    bool amount_ = false;
};

// What a column leads to in one item: enough to make its cell.
struct ColumnValue {
    Json::Kind kind = Json::Kind::Null;
    std::string_view text;      // a string's content or a number's text
    bool truth = false;         // a boolean's value
    std::size_t itemCount = 0;  // an array's size
};

// Finds the columns of each item of one list. In an item's checked text, a member's name is
// compared with the columns only where it differs from the name at the same place in the item
// before: the items of a list mostly share their names.
class ItemColumns {
  public:
    explicit ItemColumns(const std::vector<std::string>& columns);

    const std::vector<ColumnPath>& Paths() const { return paths_; }
    // One value per column, none where its path leads nowhere; valid until the next call and
    // while the item lives.
    const std::vector<std::optional<ColumnValue>>& Find(const Json::Value& item);
    const std::vector<std::optional<ColumnValue>>& Find(const JsonView& item);

  private:
    // The columns whose first segment a member name matches.
    struct NameMatch {
        std::string rawName;
        std::vector<std::size_t> columns;
    };
    // The same name at the same place as in the item before, the common case, costs one compare;
    // another is matched afresh.
    const std::vector<std::size_t>& Matches(std::size_t position, const JsonView::Entries& member) {
        if (position < names_.size() && SmallText::Equal(names_[position].rawName, member.RawName()))
            return names_[position].columns;
        return Rematch(position, member);
    }
    const std::vector<std::size_t>& Rematch(std::size_t position, const JsonView::Entries& member);

    std::vector<ColumnPath> paths_;
    std::vector<std::optional<ColumnValue>> values_;
    std::vector<std::string> scratch_;    // decoded strings, one per column
    std::vector<std::uint64_t> takenIn_;  // by column: the last item that gave it a member
    std::uint64_t item_ = 0;              // the items looked at so far
    std::vector<NameMatch> names_;        // by member position
    NameMatch uncached_;
};

// Turns column paths into the header and cell texts of the tables.
class ColumnResolver {
  public:
    ColumnResolver() = delete;

    // Whether date cells show the time of day; set once from --show-time.
    static inline bool ShowTime = false;

    static constexpr std::array<std::string_view, 8> DateHints = {"date",    "at",       "on",      "created",
                                                                  "updated", "modified", "expires", "expiry"};
    static constexpr std::array<std::string_view, 7> AmountHints = {"amount", "price",    "total", "subtotal",
                                                                    "tax",    "discount", "cost"};

    // The cell text; empty when the path does not lead to a value.
    static std::string Resolve(const Json::Value& item, const ColumnPath& path);
    // The first member whose name equals the segment without regard to case, or null.
    static const Json::Value* TryGetProperty(const Json::Value& object, std::string_view segment);
    static std::string Header(std::string_view path);
    static std::string Format(const Json::Value& value, const ColumnPath& path);
    // The cell text of what the column leads to: the value's own text where it shows as it
    // stands, else made in `scratch`.
    static std::string_view CellText(const ColumnValue& value, const ColumnPath& path, std::string& scratch) {
        // Most cells are strings and numbers shown as they stand: no call for them.
        if ((value.kind == Json::Kind::String && !path.IsDate()) ||
            (value.kind == Json::Kind::Number && !path.IsAmount()))
            return value.text;
        return FormattedCellText(value, path, scratch);
    }
    // As a date when the hint name names one and the text parses as one; else unchanged.
    static std::string FormatString(std::string_view text, std::string_view hintName);
    // In "N2" form when the hint name names an amount and the number fits a decimal; else its text.
    static std::string FormatNumber(std::string_view numberText, std::string_view hintName);
    // The names of the item's scalar members, in order; empty for anything but an object.
    static std::vector<std::string> AutoColumns(const Json::Value& item);

  private:
    // The cell texts made from the value: dates, amounts, counts, booleans, objects, nothing.
    static std::string_view FormattedCellText(const ColumnValue& value, const ColumnPath& path,
                                              std::string& scratch);
};

}  // namespace Korvane::Cli::Output
