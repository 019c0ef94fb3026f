#include "Korvane.Cli/actions/WebhookActions.h"

#include <charconv>

#include "Korvane.Cli/actions/RecordActions.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Actions {

using Http::KorvaneHttpClient;

bool WebhookCreateAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    name_ = parseResult.GetText(Setup::WebhookNameOption);
    url_ = parseResult.GetText(Setup::UrlOption);
    types_ = parseResult.GetList(Setup::WebhookTypeOption);
    secretKey_ = parseResult.GetText(Setup::SecretKeyOption);
    return true;
}

bool WebhookCreateAction::ValidateArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::ValidateArgs(parseResult)) return false;
    // Nothing is required of the options when an input document is given, since it may hold the
    // fields itself; its content is not checked here.
    if (InputJson) return true;
    // Only the first gap is reported: with both --url and --type absent the message names --url.
    const char* missing = !name_           ? "--name is required"
                          : !url_          ? "--url is required"
                          : types_.empty() ? "--type is required (e.g. --type InvoiceCreated)"
                                           : nullptr;
    if (!missing) return true;
    WriteError(missing, "");
    return false;
}

Json::Value WebhookCreateAction::BuildBody() const {
    Json::Value body = InputJson ? RecordBodyAction::ReadStartingObject(*InputJson) : Json::Value::Object();
    if (name_) body.Set("name", Json::Value::String(*name_));
    if (url_) body.Set("url", Json::Value::String(*url_));
    if (secretKey_) body.Set("secretKey", Json::Value::String(*secretKey_));
    // An empty list leaves the types of the input document in place; a given list is set as a
    // whole and not merged with them.
    if (!types_.empty()) {
        Json::Value types = Json::Value::Array();
        for (const std::string& type : types_) types.Push(Json::Value::String(type));
        body.Set("types", std::move(types));
    }
    return body;
}

int WebhookCreateAction::ExecuteAsync() {
    return Output::OutputFormatter::WriteObject(Client().PostAsync("/v1/Webhooks", BuildBody()), OutputType,
                                                NoColor);
}

std::optional<std::int32_t> WebhookDeleteAction::ParseId(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // from_chars takes a "-" but no "+".
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Text left over, as in "12x", and numbers outside 32 bits, such as 3000000000, name no id.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

std::string WebhookDeleteAction::PathFor(std::string_view idOrUrl) {
    // Written back from the parsed number, so " +042 " becomes "/v1/Webhooks/42". A text that is
    // no id, including a number too large for one, goes into the query as a URL.
    if (const std::optional<std::int32_t> id = ParseId(idOrUrl)) return "/v1/Webhooks/" + std::to_string(*id);
    return "/v1/Webhooks?url=" + KorvaneHttpClient::EscapeDataString(idOrUrl);
}

int WebhookDeleteAction::ExecuteAsync() {
    // A refusal ends with exit code 2 before a request is made.
    if (!ConfirmDestructive("Delete webhook '" + IdOrUrl + "'?")) return 2;
    Client().DeleteAsync(PathFor(IdOrUrl));
    if (!Quiet)
        Platform::Console::Out().WriteLine(
            Platform::Console::OutputText("Webhook '" + IdOrUrl + "' deleted."));
    return 0;
}

}  // namespace Korvane::Cli::Actions
