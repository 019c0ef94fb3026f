#include <gtest/gtest.h>

#include "RunKorvane.h"

using namespace Korvane::Tests;

TEST(Startup, VersionOptionPrintsFullVersionWithBuildMetadata) {
    const RunResult r = RunKorvane({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string(KORVANE_INFORMATIONAL_VERSION) + "\n");
    EXPECT_NE(r.out.find("1.0.4+"), std::string::npos);
}
