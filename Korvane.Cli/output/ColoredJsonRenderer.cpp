#include "Korvane.Cli/output/ColoredJsonRenderer.h"

#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Output {

void ColoredJsonRenderer::WriteValid(std::string_view validText, OutputTarget& out) {
    Json::WriteValidColored(validText, Colors, [&out](std::string_view chunk) { out.Write(chunk); });
    out.Write(Platform::NewLine);
}

void ColoredJsonRenderer::Write(const Json::Value& root, OutputTarget& out) {
    // Colours come from one writer, the one of checked text; the trees printed so are small.
    WriteValid(Json::ToCompact(root), out);
}

}  // namespace Korvane::Cli::Output
