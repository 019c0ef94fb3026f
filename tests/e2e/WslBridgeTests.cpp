#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "FakePowerShell.h"
#include "FakeService.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;

// Under WSL the key goes to the Windows Credential Manager through PowerShell, and a later
// command reads it from there; each command probes PowerShell once.
TEST(WslBridge, ConfigCreateStoresTheKeyThroughPowerShellAndCommandsSendIt) {
    FakePowerShell fake;
    FakeService service;
    service.OnAny(FakeResponse::Json("[]"));
    TempDir home;
    const std::string key =
        "kv-'\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9A\xE2\x80\x9B\"`-Gr\xC3\xBC\xC3\x9F"
        "e";
    const auto run = [&](std::vector<std::string> args) {
        RunOptions options;
        options.args = std::move(args);
        options.home = home.Path();
        options.env = fake.Environment();
        options.env.insert({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"NO_COLOR", "1"}});
        return RunKorvane(options);
    };

    const RunResult created = run({"config", "create", "--api-key", key, "--endpoint", service.BaseUrl()});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.out, "API key saved to OS keychain.\nProfile 'default' saved to " + home.Path() +
                               "/.korvane/cli.yaml\n");
    EXPECT_EQ(ReadFile(home.Path() + "/.korvane/cli.yaml"),
              "[default]\nendpoint=" + service.BaseUrl() + "\n\n");
    const auto credentials = fake.Credentials();
    const auto* credential = credentials.Find("com.korvane.cli:default");
    ASSERT_NE(credential, nullptr);
    EXPECT_EQ(credential->Find("user")->Text(), "default");
    EXPECT_EQ(credential->Find("secret")->Text(), key);

    const RunResult listed = run({"customer", "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("X-API-KEY"), key);

    const RunResult about = run({"about", "--json"});
    EXPECT_NE(about.out.find(R"x("keychain": "Windows Credential Manager (WSL)")x"), std::string::npos)
        << about.out;

    // One probe per process, however often the store is asked for.
    int probes = 0;
    for (const auto& call : fake.Calls()) probes += call.script == "exit 0\n";
    EXPECT_EQ(probes, 3);
}

// PowerShell does not outlive the program, however the program ends: killed during the probe,
// or terminated while a key is read (after the grace of the interrupt).
TEST(WslBridge, PowerShellEndsWithTheProgram) {
    // The signal comes while the probe (under its 3-second limit) or the operation (under its
    // 10-second limit) still runs, late enough for a loaded machine to have started them.
    struct Case {
        int signal;
        const char* answer;
        std::size_t runs;
        int signalAfterMs;
    } cases[] = {{SIGKILL, R"({"delay": 1000})", 1, 2000},
                 {SIGTERM, R"({"delay": 1000, "operations": true})", 2, 2500}};
    for (const auto& [signal, answer, runs, signalAfterMs] : cases) {
        FakePowerShell fake;
        RunOptions options;
        options.args = {"customer", "list"};
        options.env = fake.Environment(answer);
        options.env.insert({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
        options.signal = signal;
        options.signalAfterMs = signalAfterMs;
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 128 + signal) << r.err;
        const auto pids = fake.Pids();
        ASSERT_EQ(pids.size(), runs) << signal;
        for (int i = 0; i < 100 && IsRunning(pids.back()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(IsRunning(pids.back())) << signal;
    }
}
