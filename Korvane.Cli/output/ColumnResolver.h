#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"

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
    // As a date when the hint name names one and the text parses as one; else unchanged.
    static std::string FormatString(std::string_view text, std::string_view hintName);
    // In "N2" form when the hint name names an amount and the number fits a decimal; else its text.
    static std::string FormatNumber(std::string_view numberText, std::string_view hintName);
    // The names of the item's scalar members, in order; empty for anything but an object.
    static std::vector<std::string> AutoColumns(const Json::Value& item);
};

}  // namespace Korvane::Cli::Output
