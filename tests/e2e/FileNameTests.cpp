#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceSession.h"

using namespace Korvane::Tests;

namespace {

// Names outside every ANSI code page: on Windows they reach the file system only as UTF-16.
const std::string Accented = "r\xC3\xA9\xC3\xA7u-\xE4\xB8\xAD";  // réçu-中

}  // namespace

TEST(FileNames, AResponseFileWithANonAsciiNameIsRead) {
    Session session;
    session.service.OnAny(FakeResponse::Json(R"({"id":5})"));
    session.work.Write(Accented + ".rsp", "customer get 5\n--output compact-json\n");
    const RunResult r = session.Run({"@" + Accented + ".rsp"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"id\":5}\n");
    session.ExpectRequests({{"GET", "/v1/Customers/5"}}, "response file");
}

// The download replaces an old file of that name in one step: the folder holds the new file
// and nothing else, no temporary file among it.
TEST(FileNames, ADownloadReplacesANonAsciiFileLeavingNothingElse) {
    const std::string name = Accented + ".pdf";
    for (const bool replacing : {false, true}) {
        Session session;
        session.service.OnAny(FakeResponse::Json("\"QUJDRA==\""));
        if (replacing) session.work.Write(name, "an old and longer invoice");
        const RunResult r = session.Run({"invoice", "download", "4", "-f", name});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "Saved 4 bytes to " + name + "\n");
        EXPECT_EQ(ReadFile(session.work.Path() + "/" + name), "ABCD");
        EXPECT_EQ(session.work.Names(), std::vector<std::string>{name}) << replacing;
    }
}
