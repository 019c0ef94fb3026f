/*
 * Runs the program against a fake service and checks what it printed and which requests arrived.
 * Options points a command line at the session's service and supplies the key; Run starts it, and
 * ExpectRequests then compares the service's record. ExpectConfirmation takes ready options
 * instead, so a test can adjust them first.
 */
#include "ServiceSession.h"

#include <gtest/gtest.h>

namespace Korvane::Tests {

void ExpectConfirmation(RunOptions options, const Confirmation& confirmation, const std::string& context) {
    options.stdinText = confirmation.typed;
    options.terminal = !confirmation.typed.empty();
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, confirmation.exitCode) << context << r.err << r.out;
    std::string out = r.out;
    if (!confirmation.question.empty()) {
        const std::string prompt = confirmation.question + " [y/N] ";
        const std::size_t at = r.out.find(prompt);
        // An assertion that ends the function here, since the cut below needs a valid position.
        ASSERT_NE(at, std::string::npos) << context << r.out;
        // Drops everything up to the question, which can include the terminal's echo of the typed
        // answer.
        out = r.out.substr(at + prompt.size());
    } else {
        EXPECT_EQ(r.out.find("[y/N]"), std::string::npos) << context << r.out;
    }
    EXPECT_EQ(out, confirmation.out) << context;
}

RunOptions Session::Options(std::vector<std::string> args) const {
    RunOptions options;
    options.args = std::move(args);
    options.args.insert(options.args.end(), {"--endpoint", service.BaseUrl()});
    options.env = {{"KORVANE_CLI_API_KEY", Key}};
    options.workingDir = work.Path();
    return options;
}

RunResult Session::Run(std::vector<std::string> args, std::string stdinText, bool stdinIsNull) {
    RunOptions options = Options(std::move(args));
    options.stdinText = std::move(stdinText);
    // The file takes the place of the pipe, so the child does not read `stdinText` in this case.
    if (stdinIsNull) options.stdinPath = "/dev/null";
    return RunKorvane(options);
}

void Session::ExpectRequests(const std::vector<Expected>& expected, const std::string& context) {
    const std::vector<RecordedRequest> requests = service.Requests();
    // Stops at a differing count, which keeps the loop below from indexing past the recorded
    // requests.
    ASSERT_EQ(requests.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(requests[i].method, expected[i].method) << context;
        EXPECT_EQ(requests[i].target, expected[i].target) << context;
        EXPECT_EQ(requests[i].Header("X-API-KEY"), Key) << context;
        if (expected[i].body) {
            EXPECT_EQ(requests[i].body, *expected[i].body) << context;
        }
    }
}

void Session::ExpectOneRequestEach(const std::vector<std::pair<std::vector<std::string>, Expected>>& cases,
                                   const FakeResponse& answer) {
    for (const auto& [args, request] : cases) {
        // A new service for each case starts with no recorded requests, so the count of one holds
        // for that command alone.
        Session session;
        session.service.OnAny(answer);
        const RunResult r = session.Run(args);
        const std::string context = testing::PrintToString(args);
        EXPECT_EQ(r.exitCode, 0) << context << r.err;
        session.ExpectRequests({request}, context);
    }
}

}  // namespace Korvane::Tests
