#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputType.h"
#include "Korvane.Cli/platform/CancellationToken.h"

namespace Korvane::Cli::Actions {

using CommandLine::ParseResult;
using Output::OutputType;

// How a prompt shows the current value and takes the answer.
enum class PromptKind {
    Secret,   // shown as "****", typed without echo
    Address,  // a URL, typed as it is, shown without its user name and password
};

// One command run: set up, validate, acquire resources, execute, dispose. The one place
// where service, network, time-out and interrupt failures become reports and exit codes.
class ActionBase {
  public:
    // Virtual, so that deleting through a base pointer also destroys the derived part.
    virtual ~ActionBase();
    ActionBase(const ActionBase&) = delete;
    ActionBase& operator=(const ActionBase&) = delete;

    int RunAsync(const ParseResult& parseResult, const Platform::CancellationToken& token);
    void Dispose();

    bool Verbose() const { return verbose_; }

    static std::pair<std::string, std::string> ClassifyHttpStatus(int status);
    static int MapHttpStatusToExitCode(int status);
    static std::optional<Json::Value> ParseDetail(const std::optional<std::string>& body);
    // Writes type only when it returns true.
    static bool TryParseOutputType(const std::optional<std::string>& name, Output::OutputType& type);

  protected:
    ActionBase() = default;

    virtual bool SetupArgs(const ParseResult& parseResult);
    virtual bool ValidateArgs(const ParseResult& parseResult);
    virtual bool CreateResources();
    virtual void DisposeResources();
    // Its result becomes the process-facing exit code unchanged, unless one of the exceptions
    // RunAsync handles is thrown.
    virtual int ExecuteAsync() = 0;

    bool StructuredErrors() const;
    void EmitError(std::string_view code, std::optional<int> status, std::string_view message,
                   std::string_view hint, const std::optional<Json::Value>& detail) const;
    void WriteError(std::string_view message, std::string_view hint) const;
    void WriteNoConfig(std::string_view profileName) const;
    void WriteWarning(std::string_view message) const;
    bool ConfirmDestructive(std::string_view question) const;
    std::optional<std::string> PromptOrUse(std::string_view label, const std::optional<std::string>& given,
                                           const std::optional<std::string>& current, PromptKind kind) const;

    // The field has the name of its type, so the type is written with its namespace here.
    Output::OutputType OutputType = Output::OutputType::Table;
    // True only for a format chosen on the command line, not one from the environment.
    bool OutputExplicit = false;
    bool verbose_ = false;
    bool NoColor = false;
    bool Quiet = false;
    bool Yes = false;
    Platform::CancellationToken CancellationToken;

  private:
    bool disposed_ = false;
};

}  // namespace Korvane::Cli::Actions
