// The JSON reader, and every output form of what it reads.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/TableRenderer.h"
#include "Korvane.Cli/platform/Unicode.h"

using namespace Korvane::Cli;
using Output::OutputType;

namespace {

// A list printed from the parsed tree, in the forms that print a list at the top from its
// checked text: both roads must print the same.
void WriteFromTree(const Json::Value& list, OutputType type, bool noColor, Output::OutputTarget& target) {
    const std::vector<std::string> columns = {"id", "name"};
    const Output::OutputForm& form = Output::FormOf(type);
    switch (form.writer) {
        case Output::Writer::Table:
            return Output::TableRenderer::RenderArray(list, columns, noColor, target);
        case Output::Writer::Markdown:
            Output::OutputFormatter::WriteMarkdownArray(list, columns, target);
            return;
        case Output::Writer::Separated:
            Output::OutputFormatter::WriteCsvArray(list, columns, form.separator, target);
            return;
        case Output::Writer::Json:
        case Output::Writer::CompactJson:
        case Output::Writer::ColoredJson:
        case Output::Writer::Yaml:
        case Output::Writer::Toon:
            Output::OutputFormatter::WriteScalar(list, type, noColor, target);
            return;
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
    // The formatter takes a result as UTF-8 without checking it, as the HTTP client has: text
    // that is not goes through every form as well, and the tree it is compared with holds the
    // same bytes.
    Json::Value root;
    try {
        root = Json::Parse(text, Json::Utf8::AlreadyValid);
    } catch (const Json::ParseError&) {
        return 0;
    }
    // What a list prints as from its parsed tree: an array at the top, or the first "items" of a
    // paged result, whose other members only YAML, TOON and JSON print.
    const Json::Value* items = root.IsObject() ? root.Find("items") : &root;
    const bool hasList = items != nullptr && items->IsArray();
    for (int type = static_cast<int>(OutputType::Table); type <= static_cast<int>(OutputType::Toon); ++type) {
        const auto form = static_cast<OutputType>(type);
        const bool whole = form != OutputType::Table && form != OutputType::Markdown &&
                           form != OutputType::CsvEu && form != OutputType::CsvUs && form != OutputType::Tsv;
        for (const bool noColor : {false, true}) {
            const auto width = noColor ? std::optional<int>() : std::optional<int>(60);
            std::string listed, object;
            Output::OutputTarget listTarget(listed, width), objectTarget(object, width);
            // Failures the formatter reports (a scalar where a list is due, say) are errors of
            // the command, not of the program.
            bool listFailed = false;
            try {
                Output::OutputFormatter::WriteList(text, form, "id|name", std::nullopt, noColor, listTarget);
            } catch (const std::exception&) {
                listFailed = true;
            }
            try {
                Output::OutputFormatter::WriteObject(text, form, noColor, objectTarget);
            } catch (const std::exception&) {
            }
            // No byte that is not UTF-8 gets out as it came.
            if (!Platform::Unicode::IsValidUtf8(listed) || !Platform::Unicode::IsValidUtf8(object))
                __builtin_trap();
            if (listFailed || !hasList) continue;
            // Every form prints a list cut into chunks of one item as it prints it whole.
            {
                const Output::ScopedChunkPlan everyItemAChunk({1, 0, 0});
                std::string chunked;
                Output::OutputTarget chunkTarget(chunked, width);
                Output::OutputFormatter::WriteList(text, form, "id|name", std::nullopt, noColor, chunkTarget);
                if (chunked != listed) __builtin_trap();
            }
            std::string fromTree;
            Output::OutputTarget treeTarget(fromTree, width);
            WriteFromTree(whole ? root : *items, form, noColor, treeTarget);
            if (fromTree != listed) __builtin_trap();
        }
    }
    return 0;
}
