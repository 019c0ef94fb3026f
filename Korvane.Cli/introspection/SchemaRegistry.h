#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli {

// The request body a create, update or mark command sends: documentation for scripts and
// agents only; the commands build their own paths and bodies.
struct SchemaEntry {
    std::string Method;
    std::string Path;  // "{id}" stands for the record's id
    std::vector<std::string> Required;
    std::string Example;  // always a JSON object
    std::optional<std::string> Notes;
};

class SchemaRegistry {
  public:
    SchemaRegistry() = delete;

    // Keyed by the command's path ("product family create"), in a fixed order.
    static const std::vector<std::pair<std::string, SchemaEntry>>& Entries();
    // The entry of a key compared without regard to case, or null.
    static const SchemaEntry* Find(std::string_view key);
};

class JsonArrayExtensions {
  public:
    JsonArrayExtensions() = delete;

    // One string value per text, in order.
    static Json::Value Of(const std::vector<std::string>& texts);
};

}  // namespace Korvane::Cli
