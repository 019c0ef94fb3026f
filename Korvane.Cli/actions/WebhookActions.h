#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/actions/ResourceReads.h"

// Webhook creation and deletion (the list is a plain resource read).
namespace Korvane::Cli::Actions {

// The body comes from the options, the input file, or the file with the options laid over it.
class WebhookCreateAction final : public KorvaneActionBase {
  public:
    Json::Value BuildBody() const;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    bool ValidateArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    std::optional<std::string> name_, url_, secretKey_;
    std::vector<std::string> types_;
};

// Addressed by numeric id, or else by URL.
class WebhookDeleteAction final : public KorvaneActionBase {
  public:
    explicit WebhookDeleteAction(std::string idOrUrl) : IdOrUrl(std::move(idOrUrl)) {}

    // The id the text names: a 32-bit integer with an optional sign and white space around it.
    static std::optional<std::int32_t> ParseId(std::string_view text);
    // "/v1/Webhooks/<id>", or "/v1/Webhooks?url=<the text escaped whole>".
    static std::string PathFor(std::string_view idOrUrl);

    const std::string IdOrUrl;

  protected:
    int ExecuteAsync() override;
};

}  // namespace Korvane::Cli::Actions
