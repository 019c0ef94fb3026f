#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeService.h"
#include "RunKorvane.h"

namespace Korvane::Tests {

// A request a test expects the service to have received.
struct Expected {
    std::string method;
    std::string target;
    std::optional<std::string> body = std::nullopt;  // checked when given
};

// A command that may ask for confirmation before it acts, answered at a terminal or not at all.
struct Confirmation {
    std::string typed;     // typed at a terminal; empty: standard input is a pipe
    std::string question;  // asked before anything is sent; empty: none may be asked
    int exitCode;
    std::string out;  // standard output after the question
};

// Runs `options` (at a terminal when `confirmation.typed` is given) and checks the exit code,
// the question and what was printed after it.
void ExpectConfirmation(RunOptions options, const Confirmation& confirmation, const std::string& context);

// Runs korvane against a fresh fake service, with a key in the environment and a fresh
// working folder.
struct Session {
    static constexpr const char* Key = "secret-key";

    explicit Session(FakeService::Scheme scheme = FakeService::Scheme::Http) : service(scheme) {}

    FakeService service;
    TempDir work;

    // The options of a run against the service, for a test to adjust (a terminal, say).
    RunOptions Options(std::vector<std::string> args) const;
    RunResult Run(std::vector<std::string> args, std::string stdinText = "", bool stdinIsNull = false);
    // Every request received, in order, each with the key header.
    void ExpectRequests(const std::vector<Expected>& expected, const std::string& context);

    // Runs each command line in a session of its own whose service gives every request
    // `answer`, and expects it to succeed with exactly its one request.
    static void ExpectOneRequestEach(const std::vector<std::pair<std::vector<std::string>, Expected>>& cases,
                                     const FakeResponse& answer);
};

}  // namespace Korvane::Tests
