#include <gtest/gtest.h>

#include "RunKorvane.h"

using namespace Korvane::Tests;

// Loading libcurl costs several times a bare start; a command that sends no request must
// not pay for it.
TEST(HttpLibraryLoading, CommandWithoutRequestNeverLoadsLibcurl) {
    RunOptions options;
    options.args = {"--version"};
    options.env["LD_DEBUG"] = "libs";
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_NE(r.err.find("calling init"), std::string::npos) << "the loader's trace is missing";
    EXPECT_EQ(r.err.find("libcurl"), std::string::npos) << r.err;
}
