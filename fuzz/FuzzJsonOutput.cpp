// The JSON reader, and every output form of what it reads.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputFormatter.h"

using namespace Korvane::Cli;
using Output::OutputType;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = Korvane::Fuzz::AsText(data, size);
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
            }
        }
    }
    return 0;
}
