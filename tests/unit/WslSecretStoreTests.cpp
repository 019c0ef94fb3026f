/*
 * Runs the WSL secret store against a fake PowerShell, from detection and probe to storing,
 * reading and deleting. The fake is steered through environment variables, so each test sets the
 * environment, creates the store and then calls it. Afterwards the tests compare the store's
 * results with the arguments, scripts, process ids and credentials that the fake recorded. The
 * environment has to stay in place while the store is used, because PowerShell is looked up again
 * for operations after the probe.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakePowerShell.h"
#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/keychain/WslWindowsSecretStore.h"
#include "Korvane.Cli/platform/posix/ChildProcess.h"
#include "RunKorvane.h"
#include "ScopedEnvironment.h"

using namespace Korvane::Cli::Config::Keychain;
using namespace std::chrono_literals;
using Korvane::Tests::FakePowerShell;
using Korvane::Tests::IsRunning;
using Korvane::Tests::ScopedEnvironment;
using Korvane::Tests::TempDir;

namespace {

const std::string Service(Korvane::Cli::Settings::ServiceName);
// A path that does not exist, so that detection rests on WSL_DISTRO_NAME alone.
const std::string NoInteropFile = "/nonexistent/WSLInterop";
// With "-Command -" PowerShell reads its commands from standard input, so no script or value shows
// up in the argument list.
const std::vector<std::string> PowerShellArguments{"-NonInteractive", "-NoProfile", "-Command", "-"};

// The base64 text the fake prints for `text`, written out here so the test does not share the
// store's encoder.
const char* const Key1Base64 = "azE=";  // "k1"

// GoogleTest builds a new fixture for each test, so recorded calls and credentials start afresh
// and the exact counts below hold.
class WslStore : public testing::Test {
  protected:
    // A store over the fake, made with its probe; every test starts from an empty credential set.
    std::shared_ptr<ISecretStore> CreateStore(const std::string& answer = "") {
        environment_ = std::make_unique<ScopedEnvironment>(fake_.Environment(answer));
        return WslWindowsSecretStore::TryCreate(NoInteropFile);
    }
    // Changes the scripted answer of the fake for the calls that follow.
    void Answer(const std::string& answer) {
        // Assigning directly would build the new override first and destroy the old one after it,
        // which would put the original value back over the new answer.
        answerEnvironment_.reset();  // puts the earlier value back first
        answerEnvironment_ = std::make_unique<ScopedEnvironment>(
            std::initializer_list<ScopedEnvironment::Variable>{{"KORVANE_FAKE_PS_ANSWER", answer}});
    }

    // Members are destroyed in reverse order: the answer override goes before the environment it
    // was laid over, and the fake goes last.
    FakePowerShell fake_;
    std::unique_ptr<ScopedEnvironment> environment_;
    std::unique_ptr<ScopedEnvironment> answerEnvironment_;
};

}  // namespace

TEST_F(WslStore, OutsideWslNothingIsStarted) {
    auto variables = fake_.Environment();
    // No value means unset, which differs from the empty string: an empty variable still counts as
    // WSL.
    variables["WSL_DISTRO_NAME"] = std::nullopt;
    const ScopedEnvironment environment(variables);
    EXPECT_EQ(WslWindowsSecretStore::TryCreate(NoInteropFile), nullptr);
    // An empty call list shows that detection comes before the probe.
    EXPECT_TRUE(fake_.Calls().empty());
}

TEST_F(WslStore, WslIsTheVariableEvenEmptyOrTheInteropFile) {
    TempDir folder;
    const std::string interop = folder.Write("WSLInterop", "enabled\n");
    struct Case {
        std::optional<std::string> distro;
        std::string interopFile;
    } cases[] = {{"Ubuntu", NoInteropFile}, {"", NoInteropFile}, {std::nullopt, interop}};
    for (const Case& c : cases) {
        auto variables = fake_.Environment();
        variables["WSL_DISTRO_NAME"] = c.distro;
        const ScopedEnvironment environment(variables);
        const auto store = WslWindowsSecretStore::TryCreate(c.interopFile);
        ASSERT_NE(store, nullptr) << c.interopFile;
        EXPECT_TRUE(store->IsAvailable());
        EXPECT_EQ(store->DisplayName(), "Windows Credential Manager (WSL)");
    }
    const auto calls = fake_.Calls();
    // One probe for each of the three cases; the fake keeps its record across the changes of
    // environment.
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.args, PowerShellArguments);
        EXPECT_EQ(call.script, "exit 0\n");
    }
}

TEST_F(WslStore, AProbeThatFailsOrIsLateGivesNone) {
    struct Case {
        const char* answer;
        bool created;
    } cases[] = {
        {R"({"exit": 1})", false},
        {R"({"exit": 0, "output": "ok"})", true},
        {R"({"delay": 0.5})", true},
        // Past the 3-second limit.
        {R"({"delay": 5})", false},
    };
    // Only the exit code and the time decide: output "ok" does no harm, and 0.5 seconds is within
    // the limit where 5 is not.
    for (const Case& c : cases) {
        const ScopedEnvironment environment(fake_.Environment(c.answer));
        EXPECT_EQ(WslWindowsSecretStore::TryCreate(NoInteropFile) != nullptr, c.created) << c.answer;
    }
    // No PowerShell at all.
    auto variables = fake_.Environment();
    // At creation a missing PowerShell gives a null store, not an exception.
    variables["PATH"] = "/nonexistent";
    const ScopedEnvironment environment(variables);
    EXPECT_EQ(WslWindowsSecretStore::TryCreate(NoInteropFile), nullptr);
}

TEST_F(WslStore, ValuesWithEveryQuoteReachTheCredentialUnchangedAndNeverRaw) {
    const auto store = CreateStore();
    ASSERT_NE(store, nullptr);
    // PowerShell also accepts the typographic quotes U+2018 to U+201B as single quotes, so
    // escaping the ASCII one alone would not keep a value whole.
    const std::string quotes = "'\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9B\"`";
    const std::string account = "it" + quotes + "s";
    const std::string key = "k" + quotes +
                            "');calc;('$(calc)-Gr\xC3\xBC\xC3\x9F"
                            "e-\xF0\x9F\x98\x80";
    const std::string target = Service + ":" + account;

    EXPECT_EQ(store->Get(Service, account), std::nullopt);
    ASSERT_TRUE(store->Set(Service, account, "first"));
    // The second Set replaces the first, which is why exactly one credential is expected.
    ASSERT_TRUE(store->Set(Service, account, key));
    const auto credentials = fake_.Credentials();
    ASSERT_EQ(credentials.Members().size(), 1u);
    ASSERT_NE(credentials.Find(target), nullptr);
    EXPECT_EQ(credentials.Find(target)->Find("user")->Text(), account);
    EXPECT_EQ(credentials.Find(target)->Find("secret")->Text(), key);
    EXPECT_EQ(store->Get(Service, account), key);

    store->Delete(Service, account);
    EXPECT_EQ(store->Get(Service, account), std::nullopt);
    // Deleting an account that was never stored passes silently, yet still costs one PowerShell
    // run.
    store->Delete(Service, "never-stored");
    EXPECT_EQ(fake_.Credentials().Members().size(), 0u);

    const auto calls = fake_.Calls();
    ASSERT_EQ(calls.size(), 8u);  // the probe, then seven operations
    for (const auto& call : calls) {
        EXPECT_EQ(call.args, PowerShellArguments);
        // Read as unsigned, since with a signed char the bytes from 0x80 up would be negative and
        // pass the comparison.
        for (const unsigned char c : call.script) EXPECT_LT(c, 0x80) << "the script is not ASCII";
        // Takes the last line of the script. Starting at size - 2 skips the final newline: in
        // "exit 0\n" the search starts at index 5 and finds none, and npos + 1 wraps to 0, so the
        // whole script is taken.
        const std::string callLine = call.script.substr(call.script.rfind('\n', call.script.size() - 2) + 1);
        for (const std::string& raw : {account, key, std::string("calc"), std::string("\"")})
            EXPECT_EQ(callLine.find(raw), std::string::npos) << raw << " in " << callLine;
    }
}

TEST_F(WslStore, OutputsAreReadAsTheirOperationExpects) {
    const auto store = CreateStore();
    ASSERT_NE(store, nullptr);
    // Outputs as JSON string content, the way the fake's answer takes them.
    struct SetCase {
        const char* output;
        bool stored;
    } sets[] = {
        {"True\\r\\n", true},   {"true", true}, {" \\tTRUE \\r\\n\\r\\n", true},
        {"False\\r\\n", false}, {"", false},    {"Truely", false},
    };
    // Set succeeds when the output, trimmed and compared without regard to case, is exactly
    // "true"; "Truely" shows that a prefix is not enough.
    for (const SetCase& c : sets) {
        Answer(R"({"output": ")" + std::string(c.output) + "\"}");
        EXPECT_EQ(store->Set(Service, "default", "k1"), c.stored) << c.output;
    }
    struct GetCase {
        std::string output;
        int exitCode;
        std::optional<std::string> key;
    } gets[] = {
        {std::string(Key1Base64) + "\\r\\n", 0, "k1"},
        {std::string(" ") + Key1Base64, 0, "k1"},
        // The exit code is not examined.
        {Key1Base64, 1, "k1"},
        {"\\r\\n", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"not base64!", 0, std::nullopt},
        {"/w==", 0, std::nullopt},  // a byte that is not UTF-8
    };
    // Get trims the output before decoding it. Empty output, bad base64 and bytes that are not
    // UTF-8 all read as no key, without an exception.
    for (const GetCase& c : gets) {
        Answer(R"({"output": ")" + c.output + R"(", "exit": )" + std::to_string(c.exitCode) + "}");
        EXPECT_EQ(store->Get(Service, "default"), c.key) << c.output;
    }
}

TEST_F(WslStore, AnOperationPastItsLimitIsKilledWithWhatItStarted) {
    const auto store = CreateStore();
    ASSERT_NE(store, nullptr);
    Answer(R"({"child": true})");
    // Running past the limit gives no value, unlike a failed start, which throws.
    EXPECT_EQ(store->Get(Service, "default"), std::nullopt);
    const auto pids = fake_.Pids();
    ASSERT_EQ(pids.size(), 3u);  // the probe; the hung run and its child
    for (const pid_t pid : pids) {
        // A killed process may take a moment to disappear, so each one gets up to 100 waits of 10
        // ms, about a second.
        for (int i = 0; i < 100 && IsRunning(pid); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(IsRunning(pid)) << pid;
    }
}

TEST_F(WslStore, APowerShellThatCannotBeStartedAfterTheProbeIsAnError) {
    const auto store = CreateStore();
    ASSERT_NE(store, nullptr);
    // Laid over the fixture's environment only after the probe has passed, so the failure falls on
    // the operation itself.
    const ScopedEnvironment path({{"PATH", "/nonexistent"}});
    EXPECT_THROW(store->Get(Service, "default"), Korvane::Cli::Platform::ChildProcess::StartError);
}
