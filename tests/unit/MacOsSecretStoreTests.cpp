/*
 * Drives MacOsSecretStore through a fake security library that logs the calls it receives, then
 * checks which store the factory picks for each system. The fixture opens that library itself,
 * resolves the fake's inspection functions, resets it and only then creates the store, so both
 * share one log and one set of items. A test acts on the store and compares Calls(), which gives
 * just the lines logged since the last look. The factory test uses no fixture: library paths and
 * scoped environment variables steer its choice.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "FakePowerShell.h"
#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/keychain/MacOsSecretStore.h"
#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"
#include "Korvane.Cli/platform/SharedLibrary.h"
#include "ScopedEnvironment.h"

using namespace Korvane::Cli::Config::Keychain;
using Korvane::Cli::Platform::SharedLibrary;
using Korvane::Tests::FakePowerShell;
using Korvane::Tests::ScopedEnvironment;

namespace {

// Its byte length is the service=15 in the expected logs, so a service name of another length
// would change those strings too.
const std::string Service(Korvane::Cli::Settings::ServiceName);

// The store on the fake framework, and the fake's own test functions (the same loaded copy).
class MacOsStore : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fake_.Resolve("FakeSecurityLog", log_) && fake_.Resolve("FakeSecurityReset", reset_) &&
                    fake_.Resolve("FakeSecurityItemCount", itemCount_) &&
                    fake_.Resolve("FakeSecurityOutstandingData", outstandingData_))
            << fake_.Error();
        reset_();
        store_ = MacOsSecretStore::TryCreate(KORVANE_FAKE_SECURITY);
        ASSERT_NE(store_, nullptr);
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so the pointer can still be null.
    // It also runs before store_ is destroyed: password data has to be released by the store's
    // calls, not by its destructor.
    void TearDown() override {
        if (outstandingData_) {
            EXPECT_EQ(outstandingData_(), 0) << "password data not released";
        }
    }
    // The framework calls since the last look, one a line.
    std::string Calls() {
        // The log is read whole and cut at seen_, its length at the last call. If it became
        // shorter than seen_ during a test, substr would throw std::out_of_range.
        const std::string log = log_();
        const std::string calls = log.substr(seen_);
        seen_ = log.size();
        return calls;
    }

    // Declared before store_ and so destroyed after it: this handle on the library outlives the
    // store.
    SharedLibrary fake_{KORVANE_FAKE_SECURITY};
    const char* (*log_)() = nullptr;
    void (*reset_)() = nullptr;
    int (*itemCount_)() = nullptr;
    int (*outstandingData_)() = nullptr;
    std::shared_ptr<ISecretStore> store_;
    std::size_t seen_ = 0;
};

}  // namespace

TEST_F(MacOsStore, SetAddsThenModifiesOneItemWithByteLengths) {
    EXPECT_TRUE(store_->IsAvailable());
    EXPECT_EQ(store_->DisplayName(), "macOS Keychain");
    // Six characters, seven bytes; the key holds characters of two, three and four bytes.
    const std::string account =
        "pr\xC3\xB8"
        "fil";
    // 1 + 2 + 1 + 3 + 1 + 4 = 12 bytes, so the second Set must log password=12, not the six
    // characters.
    const std::string key = "k\xC3\xBC-\xE2\x82\xAC-\xF0\x9F\x98\x80";
    ASSERT_TRUE(store_->Set(Service, account, "first"));
    EXPECT_EQ(Calls(), "find service=15 account=7\nadd service=15 account=7 password=5\n");
    ASSERT_TRUE(store_->Set(Service, account, key));
    EXPECT_EQ(Calls(),
              "find service=15 account=7\nfree\nmodify password=" + std::to_string(key.size()) + "\n");
    EXPECT_EQ(itemCount_(), 1);
    EXPECT_EQ(store_->Get(Service, account), key);
    EXPECT_EQ(Calls(), "find service=15 account=7\nfree\n");

    store_->Delete(Service, account);
    // The item is looked up first, and the password data that came with it is freed before the
    // delete.
    EXPECT_EQ(Calls(), "find service=15 account=7\nfree\ndelete\n");
    EXPECT_EQ(itemCount_(), 0);
}

TEST_F(MacOsStore, MissingOrEmptyItemsAreNone) {
    EXPECT_EQ(store_->Get(Service, "never-stored"), std::nullopt);
    store_->Delete(Service, "never-stored");
    // Two lookups and no free: a miss hands out no data, and Delete stops after it without an
    // error.
    EXPECT_EQ(Calls(), "find service=15 account=12\nfind service=15 account=12\n");
    ASSERT_TRUE(store_->Set(Service, "empty", ""));
    EXPECT_EQ(store_->Get(Service, "empty"), std::nullopt);
    EXPECT_EQ(store_->Get("com.korvane.other", "empty"), std::nullopt);
}

// The first path does not exist; the second names the C math library, which has no keychain
// functions even where it loads.
TEST(MacOsStoreLoading, AFrameworkThatCannotBeLoadedGivesNone) {
    for (const char* framework : {"/nonexistent/Security", "libm.so.6"})
        EXPECT_EQ(MacOsSecretStore::TryCreate(framework), nullptr) << framework;
}

TEST(SecretStoreChoice, EachSystemGetsItsStoreAndFallsBackToTheSecretService) {
    using System = SecretStoreFactory::OperatingSystem;
    // Each source points at something absent, so a case below enables just the one it is about.
    SecretStoreSources noStores;
    noStores.securityFramework = "/nonexistent/Security";
    noStores.secretServiceLibrary = "libkorvane-absent.so.0";
    noStores.wslInteropFile = "/nonexistent/WSLInterop";
    // A bus address, so that the Secret Service store is made wherever libsecret is installed.
    const ScopedEnvironment bus({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvane-bus"},
                                 {"WSL_DISTRO_NAME", std::nullopt}});

    SecretStoreSources mac = noStores;
    mac.securityFramework = KORVANE_FAKE_SECURITY;
    EXPECT_EQ(SecretStoreFactory::ChooseStore(System::MacOs, mac)->DisplayName(), "macOS Keychain");
    EXPECT_EQ(SecretStoreFactory::ChooseStore(System::MacOs, noStores)->DisplayName(), "none");
    SecretStoreSources secretService = noStores;
    secretService.secretServiceLibrary = LinuxSecretStore::LibraryName;
    const bool hasLibsecret = SharedLibrary(LinuxSecretStore::LibraryName).IsLoaded();
    EXPECT_EQ(SecretStoreFactory::ChooseStore(System::MacOs, secretService)->DisplayName(),
              hasLibsecret ? "libsecret" : "none");

    EXPECT_EQ(SecretStoreFactory::ChooseStore(System::Linux, noStores)->DisplayName(), "none");
    {
        FakePowerShell fake;
        // Lives in this inner block, so the fake PowerShell's variables do not reach the Windows
        // and Other cases below.
        const ScopedEnvironment wsl(fake.Environment());
        EXPECT_EQ(SecretStoreFactory::ChooseStore(System::Linux, noStores)->DisplayName(),
                  "Windows Credential Manager (WSL)");
        // PowerShell does not answer: the Secret Service's turn.
        const ScopedEnvironment failing({{"KORVANE_FAKE_PS_ANSWER", R"({"exit": 1})"}});
        EXPECT_EQ(SecretStoreFactory::ChooseStore(System::Linux, noStores)->DisplayName(), "none");
    }
    // Not a Windows build: no Windows store to make.
    EXPECT_EQ(SecretStoreFactory::ChooseStore(System::Windows, noStores)->DisplayName(), "none");
    EXPECT_EQ(SecretStoreFactory::ChooseStore(System::Other, mac)->DisplayName(), "none");
}
