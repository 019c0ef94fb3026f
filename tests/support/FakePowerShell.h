#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "RunKorvane.h"

namespace Korvane::Tests {

// A folder whose bin/powershell.exe is tests/support/fake-powershell.py, and the variables that
// put it first on PATH, make this look like WSL and script its answers.
class FakePowerShell {
  public:
    struct Call {
        std::vector<std::string> args;
        std::string script;
    };

    FakePowerShell();

    // PATH, WSL_DISTRO_NAME, KORVANE_FAKE_PS_DIR and KORVANE_FAKE_PS_ANSWER (`answer`, a JSON
    // object as the fake reads it; empty: act as the Credential Manager).
    std::map<std::string, std::optional<std::string>> Environment(const std::string& answer = "") const;

    std::vector<Call> Calls() const;
    // Every process the fake ran as, and the children it started.
    std::vector<pid_t> Pids() const;
    // The credentials the fake keeps: {target: {"user": ..., "secret": ...}}.
    Cli::Json::Value Credentials() const;

  private:
    TempDir folder_;
};

// Whether the process runs (a zombie, dead but not yet reaped by its new parent, does not).
bool IsRunning(pid_t pid);

}  // namespace Korvane::Tests
