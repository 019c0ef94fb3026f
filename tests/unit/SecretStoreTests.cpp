/*
 * Tests the loading of shared libraries and the secret stores built on it.
 * LinuxSecretStore::TryCreate gives either a libsecret store or the shared null store, and the
 * tests tell them apart by pointer or by display name. The environment picks the session bus, so
 * each bus test first sets its variables in a ScopedEnvironment and only then creates the store.
 * Tests that need libsecret skip themselves where it is not installed. The SecretServiceStore
 * tests at the end need a real service and run only when an environment variable asks for them.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/keychain/LinuxSecretStore.h"
#include "Korvane.Cli/config/keychain/NullSecretStore.h"
#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"
#include "Korvane.Cli/platform/SharedLibrary.h"
#include "RunKorvane.h"
#include "ScopedEnvironment.h"

using namespace Korvane::Cli::Config::Keychain;
using Korvane::Cli::Platform::SharedLibrary;
using Korvane::Tests::ScopedEnvironment;
using Korvane::Tests::TempDir;

TEST(SharedLibrary, ResolvesFunctionsAndReportsWhatIsMissing) {
    SharedLibrary math("libm.so.6");
    ASSERT_TRUE(math.IsLoaded()) << math.Error();
    // Resolve takes the function pointer by its own type, so the declaration here has to match the
    // signature of the C function.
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
    // cosine still points to the function found above, so the null check that follows shows that a
    // failed Resolve clears the pointer and does not merely leave it alone.
    EXPECT_FALSE(absent.Resolve("cos", cosine));
    EXPECT_EQ(cosine, nullptr);
}

namespace {

const std::string Service(Korvane::Cli::Settings::ServiceName);

}  // namespace

// There is one shared instance, and the tests below rely on that when they compare pointers to
// recognise it. Set reports failure, so a caller can tell that the key was not kept.
TEST(SecretStore, NullStoreStoresNothing) {
    const auto& store = NullSecretStore::Shared();
    EXPECT_EQ(store.get(), NullSecretStore::Shared().get());
    EXPECT_FALSE(store->IsAvailable());
    EXPECT_FALSE(store->Set(Service, "default", "key"));
    EXPECT_EQ(store->Get(Service, "default"), std::nullopt);
    store->Delete(Service, "default");
    EXPECT_EQ(store->DisplayName(), "none");
}

TEST(SecretStore, WithoutASessionBusLibsecretIsNotTried) {
    // With an X display GLib would start a bus daemon of its own; nothing may be started.
    TempDir runtime;
    // Not a socket: GLib would pass it by and autolaunch.
    runtime.Write("bus", "");
    ScopedEnvironment environment({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                   {"XDG_RUNTIME_DIR", runtime.Path()},
                                   {"DISPLAY", ":97"}});
    EXPECT_EQ(LinuxSecretStore::TryCreate().get(), NullSecretStore::Shared().get());
    // Laid over the first environment, this also takes away the runtime folder, so that neither
    // variable names a bus any more.
    ScopedEnvironment noRuntime({{"XDG_RUNTIME_DIR", std::nullopt}});
    EXPECT_EQ(LinuxSecretStore::TryCreate().get(), NullSecretStore::Shared().get());
}

// A Unix socket bound at `path` (-1 on failure); it answers nobody.
int BoundSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit sun_path together with its closing NUL, which the copy below includes.
    // With the 108 bytes that Linux has there, 107 characters is the longest path accepted.
    if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

TEST(SecretStore, ThePerUserBusSocketIsASessionBus) {
    TempDir runtime;
    // The socket is bound but not listening, so a connection to it would be refused. A store that
    // is still available shows that creating one needs only the socket's presence, not an answer.
    const int fd = BoundSocket(runtime.Path() + "/bus");
    ASSERT_GE(fd, 0);
    ScopedEnvironment environment(
        {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.Path()}});
    const auto store = LinuxSecretStore::TryCreate();
    close(fd);
    // TryCreate falls back to the null store when the library cannot be loaded, which says nothing
    // about the bus, so the test is skipped rather than failed.
    if (store->DisplayName() == "none") GTEST_SKIP() << "libsecret is not installed";
    EXPECT_TRUE(store->IsAvailable());
}

TEST(SecretStore, MissingLibraryOrFunctionGivesTheNullStore) {
    // An address is set so that a missing bus cannot be the reason for the null store. The first
    // library does not load at all; the second loads but lacks the libsecret functions.
    ScopedEnvironment environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvane-bus"}});
    for (const char* library : {"libkorvane-absent.so.0", "libm.so.6"}) {
        EXPECT_EQ(LinuxSecretStore::TryCreate(library).get(), NullSecretStore::Shared().get()) << library;
    }
}

TEST(SecretStore, ABusThatDoesNotAnswerFailsQuietly) {
    TempDir runtime;
    // The address names a socket that was never created, so each connection attempt fails at once.
    // The store is created all the same, and only its calls come back empty.
    ScopedEnvironment environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.Path() + "/no-bus"},
                                   {"XDG_RUNTIME_DIR", runtime.Path()},
                                   {"DISPLAY", std::nullopt}});
    const auto store = LinuxSecretStore::TryCreate();
    if (store->DisplayName() == "none") GTEST_SKIP() << "libsecret is not installed";
    EXPECT_TRUE(store->IsAvailable());
    // Also a profile name that is not UTF-8, which libsecret would complain about on stderr.
    testing::internal::CaptureStderr();
    // The byte FF occurs nowhere in valid UTF-8. Both accounts must give the same quiet failure,
    // with nothing printed over the whole loop.
    for (const char* account : {"default", "bad\xFF"}) {
        EXPECT_EQ(store->Get(Service, account), std::nullopt) << account;
        EXPECT_FALSE(store->Set(Service, account, "key")) << account;
        store->Delete(Service, account);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SecretStore, ABusThatAcceptsButNeverAnswersIsGivenUpOn) {
    // A wedged bus daemon: connections are accepted (the kernel queues them) and never answered.
    TempDir runtime;
    const std::string path = runtime.Path() + "/wedged";
    const int fd = BoundSocket(path);
    ASSERT_GE(fd, 0);
    // Listening is enough for connect to succeed, because the kernel completes connections up to
    // the backlog without an accept. The client then waits for a reply that does not come.
    ASSERT_EQ(listen(fd, 16), 0);
    ScopedEnvironment environment(
        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path}, {"DISPLAY", std::nullopt}});
    const auto store =
        LinuxSecretStore::TryCreate(LinuxSecretStore::LibraryName, std::chrono::milliseconds(300));
    if (store->DisplayName() == "none") GTEST_SKIP() << "libsecret is not installed";
    EXPECT_EQ(store->Get(Service, "default"), std::nullopt);
    // Once given up on, the store answers at once.
    EXPECT_FALSE(store->Set(Service, "default", "key"));
    store->Delete(Service, "default");
    EXPECT_EQ(store->Get(Service, "default"), std::nullopt);
    // Closed only after the last call: closing it earlier would break the connection and turn the
    // silence under test into a plain error.
    close(fd);
}

// Compares addresses, not contents: a second call must hand out the same object, so a reference
// from an earlier call still means the current store.
TEST(SecretStore, FactoryChoosesOnce) {
    ISecretStore& first = SecretStoreFactory::Get();
    EXPECT_EQ(&SecretStoreFactory::Get(), &first);
}

// Against a real Secret Service: tests/e2e/secret-service.sh runs these one step at a time on a
// private session bus with a fresh keyring, passing the account and key in the environment.
class SecretServiceStore : public testing::Test {
  protected:
    void SetUp() override {
        // Any value of the variable, even an empty one, turns these tests on. A skip or a failed
        // assertion in SetUp keeps the test body from running, so no body meets a null store_.
        if (!std::getenv("KORVANE_TEST_SECRET_SERVICE")) GTEST_SKIP() << "run by secret-service.sh";
        store_ = &SecretStoreFactory::Get();
        ASSERT_EQ(store_->DisplayName(), "libsecret");
    }
    static std::string Env(const char* name) {
        // The members below are initialised for each test before SetUp can skip it, so unset
        // variables are normal here. A std::string must not be built from a null pointer.
        const char* value = std::getenv(name);
        return value ? value : "";
    }
    // Borrowed from the factory; the fixture does not delete it.
    ISecretStore* store_ = nullptr;
    const std::string account_ = Env("KORVANE_TEST_ACCOUNT");
    const std::string key_ = Env("KORVANE_TEST_KEY");
};

TEST_F(SecretServiceStore, StoresKey) {
    EXPECT_TRUE(store_->IsAvailable());
    ASSERT_TRUE(store_->Set(Service, account_, key_));
    EXPECT_EQ(store_->Get(Service, account_), key_);
}

// Stores nothing itself: it passes only if StoresKey ran before it on the same keyring with the
// same account and key.
TEST_F(SecretServiceStore, FindsKey) {
    EXPECT_EQ(store_->Get(Service, account_), key_);
}

TEST_F(SecretServiceStore, DeletesKey) {
    store_->Delete(Service, account_);
    EXPECT_EQ(store_->Get(Service, account_), std::nullopt);
    // Deleting an entry that is already gone must do no harm.
    store_->Delete(Service, account_);
}

TEST_F(SecretServiceStore, NeverStoredIsNone) {
    EXPECT_EQ(store_->Get(Service, "never-stored"), std::nullopt);
    // The same account under another service name finds nothing, so a lookup has to match the
    // service as well as the account.
    EXPECT_EQ(store_->Get("com.korvane.other", account_), std::nullopt);
}

TEST_F(SecretServiceStore, EmptySecretIsNone) {
    ASSERT_TRUE(store_->Set(Service, account_, ""));
    EXPECT_EQ(store_->Get(Service, account_), std::nullopt);
    // Set reported success, so an entry may exist; removing it keeps it from later steps on the
    // same keyring.
    store_->Delete(Service, account_);
}
