#pragma once

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"
#include "Korvane.Cli/output/ListItems.h"
#include "Korvane.Cli/output/OutputTarget.h"

namespace Korvane::Cli::Output {

class PagedResult;

// The YAML form: block-style YAML of a JSON result, written for this program (the YAML library is
// for input only). Its named steps are those of OutputFormatter (WriteYaml, AppendYamlBlock,
// AppendYamlScalar, NeedsYamlQuoting); these are the ways the dispatch hands it a result.
class YamlWriter {
  public:
    YamlWriter() = delete;

    // A whole document, parsed or read in place from checked text, handed to `out` in blocks.
    static void WriteDocument(const Json::Value& root, OutputTarget& out);
    static void WriteDocument(const JsonView& root, OutputTarget& out);
    // A paged result, its list written item by item from the bounds the reader found.
    static void WriteDocument(const PagedResult& paged, OutputTarget& out);
    // A list at the top, item by item, handed to `out` in blocks.
    static void WriteList(const ListItems& items, OutputTarget& out);
};

}  // namespace Korvane::Cli::Output
