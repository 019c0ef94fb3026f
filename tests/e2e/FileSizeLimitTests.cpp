#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceSession.h"

using namespace Korvane::Tests;

// A save that the file-size limit stops fails as on a full disk: the old file stays, no
// temporary file is left, and the failure is reported with exit code 1.
TEST(FileSizeLimit, StoppedSavesKeepTheOldFile) {
    const std::string big(4096, 'x');
    const std::string old = "[kept]\napiKey=old\n\n";
    struct Case {
        std::vector<std::string> args;
        std::string folder;              // below the working folder
        std::string file;                // in that folder
        std::vector<std::string> names;  // in the folder afterwards
    } cases[] = {
        {{"invoice", "download", "42", "-f", "keep.pdf"}, ".", "keep.pdf", {"keep.pdf"}},
        {{"export", "products", "--out", "keep.csv"}, ".", "keep.csv", {"keep.csv"}},
        {{"config", "create", "--api-key", big}, ".korvane", "cli.yaml", {".cli.yaml.lock", "cli.yaml"}},
    };
    for (const auto& c : cases) {
        Session session;
        session.service.OnAny(FakeResponse::Json("\"" + big + "\""));
        const std::string path = session.work.Write(c.folder + "/" + c.file, old);
        RunOptions options = session.Options(c.args);
        options.home = session.work.Path();
        options.fileSizeLimit = 1024;
        const RunResult r = RunKorvane(options);
        const std::string context = c.args[0];
        EXPECT_EQ(r.exitCode, 1) << context << r.err;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << context << r.err;
        EXPECT_EQ(ReadFile(path), old) << context;
        EXPECT_EQ(session.work.Names(c.folder), c.names) << context;
    }
}
