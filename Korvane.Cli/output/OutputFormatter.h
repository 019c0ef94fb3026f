#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/output/OutputType.h"

namespace Korvane::Cli::Output {

// The one way a command's result reaches standard output. Every entry point takes the result
// (JSON text in UTF-8: an answer of the HTTP client or JSON this program wrote; or a node),
// prints it in the chosen form and answers the exit code 0; invalid
// JSON throws Json::ParseError before anything is printed, and nothing is caught here. The
// target is for tests; the program prints to standard output.
class OutputFormatter {
  public:
    OutputFormatter() = delete;

    static int WriteList(std::string_view resultText, OutputType type,
                         const std::optional<std::string>& defaultColumns,
                         const std::optional<std::string>& columnsOverride, bool noColor,
                         OutputTarget& out = OutputTarget::Console());
    // A list whose text and items a reader has already checked (the joined pages of a list),
    // printed as WriteList prints it without checking it again.
    static int WriteCheckedList(std::string_view listText, const std::vector<std::string_view>& itemTexts,
                                OutputType type, const std::optional<std::string>& defaultColumns,
                                const std::optional<std::string>& columnsOverride, bool noColor,
                                OutputTarget& out = OutputTarget::Console());
    static int WriteObject(std::string_view resultText, OutputType type, bool noColor,
                           OutputTarget& out = OutputTarget::Console());
    static int WriteScalar(const Json::Value& node, OutputType type, bool noColor,
                           OutputTarget& out = OutputTarget::Console());

    // The columns of a list: the override when given (even empty), else the non-blank
    // defaults, else the scalar members of the first item.
    static std::vector<std::string> ResolveColumns(const Json::Value& list,
                                                   const std::optional<std::string>& columnsOverride,
                                                   const std::optional<std::string>& defaultColumns);

    static int WriteJson(std::string_view resultText, bool indented,
                         OutputTarget& out = OutputTarget::Console());
    static std::string JsonToString(const Json::Value& node, bool indented);
    static int WriteColoredJson(std::string_view resultText, bool noColor,
                                OutputTarget& out = OutputTarget::Console());

    // Defined with the Markdown and separated-values writer (TextTableWriter.cpp).
    static int WriteMarkdownArray(const Json::Value& list, const std::vector<std::string>& columns,
                                  OutputTarget& out = OutputTarget::Console());
    static int WriteCsvArray(const Json::Value& list, const std::vector<std::string>& columns, char separator,
                             OutputTarget& out = OutputTarget::Console());
    static std::string CsvEscape(std::string_view text, char separator);

    static int WriteYaml(std::string_view resultText, OutputTarget& out = OutputTarget::Console());
    // Defined with the YAML writer (YamlWriter.cpp).
    static void AppendYamlBlock(std::string& buffer, const Json::Value& element, int depth);
    static void AppendYamlScalar(std::string& buffer, const Json::Value& value);
    static bool NeedsYamlQuoting(std::string_view text);

    // Defined with the TOON writer.
    // Takes the document already parsed by the entry point, so that a large result is parsed once.
    static int WriteToon(const Json::Value& root, OutputTarget& out = OutputTarget::Console());
};

}  // namespace Korvane::Cli::Output
