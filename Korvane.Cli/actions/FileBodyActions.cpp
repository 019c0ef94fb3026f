#include "Korvane.Cli/actions/FileBodyActions.h"

#include <stdexcept>
#include <string>

#include "Korvane.Cli/actions/RecordActions.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/output/OutputFormatter.h"

namespace Korvane::Cli::Actions {

using Output::OutputFormatter;

bool FileBodyAction::ValidateArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::ValidateArgs(parseResult)) return false;
    if (InputJson) return true;
    WriteError("Provide " + std::string(kind_.noun) + " JSON via -f. Run 'korvane schema " +
                   std::string(kind_.schemaEntity) + " " + std::string(operation_) + "' for the shape.",
               "");
    return false;
}

std::optional<Json::Value> FileBodyAction::ParseBody() const {
    Json::Value body = Json::Parse(*InputJson);
    if (body.IsNull()) return std::nullopt;
    return body;
}

int FileBodyCreateAction::ExecuteAsync() {
    // A null input is a POST without content; the service decides what that means.
    return OutputFormatter::WriteObject(Client().PostAsync(std::string(kind_.path), ParseBody()), OutputType,
                                        NoColor);
}

int FileBodyUpdateAction::ExecuteAsync() {
    const std::optional<Json::Value> body = ParseBody();
    // An update always sends a body; null leaves none, so it is refused before any request.
    if (!body) throw std::invalid_argument("The input is null; an update needs a JSON body to send.");
    return OutputFormatter::WriteObject(Client().PutAsync(RecordPath(kind_.path, Id), *body), OutputType,
                                        NoColor);
}

}  // namespace Korvane::Cli::Actions
