#include <gtest/gtest.h>

#include "Korvane.Cli/platform/SharedLibrary.h"

using Korvane::Cli::Platform::SharedLibrary;

TEST(SharedLibrary, ResolvesFunctionsAndReportsWhatIsMissing) {
    SharedLibrary math("libm.so.6");
    ASSERT_TRUE(math.IsLoaded()) << math.Error();
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(math.Resolve("cos", cosine));
    EXPECT_EQ(cosine(0.0), 1.0);

    void (*missing)() = nullptr;
    EXPECT_FALSE(math.Resolve("korvane_no_such_function", missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(math.Error().find("korvane_no_such_function"), std::string::npos);

    SharedLibrary absent("libkorvane-absent.so.0");
    EXPECT_FALSE(absent.IsLoaded());
    EXPECT_NE(absent.Error().find("libkorvane-absent.so.0"), std::string::npos);
    EXPECT_FALSE(absent.Resolve("cos", cosine));
    EXPECT_EQ(cosine, nullptr);
}
