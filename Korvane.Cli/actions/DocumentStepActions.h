#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/platform/CancellationToken.h"

// The steps that only sales documents take: a state change (finalize, send, mark paid or
// refunded) and the PDF download.
namespace Korvane::Cli::Actions {

// A POST without content to path + "/" + id + "/" + step; asked first when it has a question,
// which is questionStart + id + questionEnd.
struct StateChange {
    std::string_view path;           // "/v1/SaleInvoices"
    std::string_view step;           // "Finalize"
    std::string_view questionStart;  // "Finalize invoice "; empty: it never asks
    std::string_view questionEnd;    // "? This cannot be undone."
};

// A GET of path + "/" + id + "/Download"; without -f the file is word + "-" + id + ".pdf".
struct DownloadKind {
    std::string_view path;
    std::string_view word;
};

class StateChangeAction : public KorvaneActionBase {
  protected:
    StateChangeAction(const StateChange& change, std::int32_t id) : change_(change), Id(id) {}
    int ExecuteAsync() override;

  private:
    const StateChange& change_;

  public:
    const std::int32_t Id;
};

class DownloadAction : public KorvaneActionBase {
  protected:
    // The output path is the command's own -f/--file value, which the factory reads.
    DownloadAction(const DownloadKind& kind, std::int32_t id, std::optional<std::string> outputPath)
        : kind_(kind), OutputPath(std::move(outputPath)), Id(id) {}
    int ExecuteAsync() override;

  private:
    const DownloadKind& kind_;

  public:
    const std::optional<std::string> OutputPath;
    const std::int32_t Id;
};

class DownloadHelper {
  public:
    // Decodes the Base64 PDF of a download answer (a JSON string, or an object whose "content"
    // is one) and saves it whole to `path`, then reports the byte count unless quiet. Nothing
    // is written unless the answer decodes; a cancelled token stops the write with the old file
    // kept. Answers the exit code, 0; every failure throws.
    static int SavePdf(const std::string& responseText, const std::string& path, bool quiet,
                       const Platform::CancellationToken& token = {});
};

}  // namespace Korvane::Cli::Actions
