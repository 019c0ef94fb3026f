// The JSON reader, and every output form of what it reads.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/TableRenderer.h"

using namespace Korvane::Cli;
using Output::OutputType;

namespace {

// A list printed from the parsed tree, in the forms that print a list at the top from its
// checked text: both roads must print the same.
void WriteFromTree(const Json::Value& list, OutputType type, bool noColor, Output::OutputTarget& target) {
    const std::vector<std::string> columns = {"id", "name"};
    switch (type) {
        case OutputType::Table:
            return Output::TableRenderer::RenderArray(list, columns, noColor, target);
        case OutputType::Markdown:
            Output::OutputFormatter::WriteMarkdownArray(list, columns, target);
            return;
        case OutputType::CsvEu:
        case OutputType::CsvUs:
        case OutputType::Tsv: {
            const char separator = type == OutputType::CsvEu ? ';' : type == OutputType::CsvUs ? ',' : '\t';
            Output::OutputFormatter::WriteCsvArray(list, columns, separator, target);
            return;
        }
        default:
            Output::OutputFormatter::WriteScalar(list, type, noColor, target);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = Korvane::Fuzz::AsText(data, size);
    // Text wrongly said to be UTF-8 is still read and written within its bounds.
    try {
        Json::Validate(text, Json::Utf8::AlreadyValid);
        Json::WriteValid(text, size % 2 == 0, [](std::string_view) {});
    } catch (const Json::ParseError&) {
    }
    Json::Value root;
    try {
        root = Json::Parse(text);
    } catch (const Json::ParseError&) {
        return 0;
    }
    for (int type = static_cast<int>(OutputType::Table); type <= static_cast<int>(OutputType::Toon); ++type) {
        for (const bool noColor : {false, true}) {
            std::string captured;
            Output::OutputTarget target(captured, noColor ? std::optional<int>() : std::optional<int>(60));
            // Failures the formatter reports (a scalar where a list is due, say) are errors of
            // the command, not of the program.
            try {
                if (root.IsArray())
                    Output::OutputFormatter::WriteList(text, static_cast<OutputType>(type), "id|name",
                                                       std::nullopt, noColor, target);
                else
                    Output::OutputFormatter::WriteObject(text, static_cast<OutputType>(type), noColor,
                                                         target);
            } catch (const std::exception&) {
                continue;
            }
            if (!root.IsArray()) continue;
            std::string fromTree;
            Output::OutputTarget treeTarget(fromTree,
                                            noColor ? std::optional<int>() : std::optional<int>(60));
            WriteFromTree(root, static_cast<OutputType>(type), noColor, treeTarget);
            if (fromTree != captured) __builtin_trap();
        }
    }
    return 0;
}
