#include "Korvane.Cli/actions/AboutAction.h"

namespace Korvane::Cli::Actions {

std::string AboutAction::GetVersion() {
    return GetVersion(KORVANE_INFORMATIONAL_VERSION, KORVANE_NUMERIC_VERSION);
}

std::string AboutAction::GetVersion(std::string_view informationalVersion, std::string_view numericVersion) {
    if (!informationalVersion.empty())
        return std::string(informationalVersion.substr(0, informationalVersion.find('+')));
    if (!numericVersion.empty()) {
        // major.minor.build: everything before the third dot.
        std::size_t dot = 0;
        for (int field = 0; field < 3 && dot != std::string_view::npos; ++field)
            dot = numericVersion.find('.', field == 0 ? 0 : dot + 1);
        return std::string(numericVersion.substr(0, dot));
    }
    return "0.0.0";
}

}  // namespace Korvane::Cli::Actions
