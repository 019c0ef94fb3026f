#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ServiceSession.h"

using namespace Korvane::Tests;

// The settings file of a project folder, found from a folder below it, as a user meets it: the
// real environment wins over it, and a file that every user may change is ignored with a
// warning. Run as it is under Wine too, where the checks are the Windows side's.
TEST(DotEnvFile, AFileAboveTheWorkingFolderFillsWhatIsUnset) {
    for (const bool everyoneMayWrite : {false, true}) {
        Session session;
        session.service.OnAny(FakeResponse::Json(R"({"id":5})"));
        const std::string file = session.work.Write(
            ".env", "KORVANE_CLI_OUTPUT=compact-json\nKORVANE_CLI_API_KEY=from-the-file\n");
        if (everyoneMayWrite) chmod(file.c_str(), 0666);
        std::filesystem::create_directories(session.work.Path() + "/project/deeper");
        RunOptions options = session.Options({"customer", "get", "5"});
        options.workingDir = session.work.Path() + "/project/deeper";
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto& requests = session.service.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Header("X-API-KEY"), Session::Key);
        if (everyoneMayWrite) {
            EXPECT_TRUE(r.err.starts_with("Warning: ignoring .env file writable by every user: ")) << r.err;
            EXPECT_TRUE(r.err.ends_with(".env\n")) << r.err;
            EXPECT_NE(r.out, "{\"id\":5}\n");
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, "{\"id\":5}\n");
        }
    }
}
