#include "Korvane.Cli/config/keychain/LinuxSecretStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/keychain/NullSecretStore.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/SharedLibrary.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config::Keychain {

namespace {

constexpr const char* Label = "Korvane CLI API Key";
constexpr int SchemaFlagsNone = 0;
constexpr int AttributeString = 0;

// libsecret reaches the Secret Service over the session bus. Without one, GLib would try to
// autolaunch a bus daemon (dbus-launch under X11) that outlives us; so we only go on when a
// bus address is set or the per-user bus socket exists, tested as GLib tests it before it
// falls back to autolaunching.
bool HasSessionBus() {
    const auto address = Platform::Environment::Variable("DBUS_SESSION_BUS_ADDRESS");
    if (address && !address->empty()) return true;
    const auto runtime = Platform::Environment::Variable("XDG_RUNTIME_DIR");
    struct stat info {};
    return runtime && !runtime->empty() && stat((*runtime + "/bus").c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode) && info.st_uid == geteuid();
}

// libsecret refuses attribute values that are not UTF-8 with a critical message on standard
// error; no entry can have such a name, so the store answers without asking.
// The attribute values as zero-terminated strings for the library.
struct Attributes {
    std::string service;
    std::string account;
};

std::optional<Attributes> ToAttributes(std::string_view service, std::string_view account) {
    if (!Platform::Unicode::IsValidUtf8(service) || !Platform::Unicode::IsValidUtf8(account))
        return std::nullopt;
    return Attributes{std::string(service), std::string(account)};
}

}  // namespace

// The libsecret functions we call, declared here so that building needs no libsecret headers.
// The attribute lists are "service", value, "account", value, then a null pointer.
struct LinuxSecretStore::Api {
    void* (*schemaNew)(const char* name, int flags, ...);
    void (*schemaUnref)(void* schema);
    int (*storeSync)(const void* schema, const char* collection, const char* label, const char* password,
                     void* cancellable, void** error, ...);
    char* (*lookupSync)(const void* schema, void* cancellable, void** error, ...);
    void (*passwordFree)(char* password);
    int (*clearSync)(const void* schema, void* cancellable, void** error, ...);
};

std::shared_ptr<ISecretStore> LinuxSecretStore::TryCreate(const std::string& library,
                                                          std::chrono::milliseconds callLimit) {
    if (!HasSessionBus()) return NullSecretStore::Shared();
    Platform::SharedLibrary secret(library);
    auto api = std::make_shared<Api>();
    const bool resolved = secret.Resolve("secret_schema_new", api->schemaNew) &&
                          secret.Resolve("secret_schema_unref", api->schemaUnref) &&
                          secret.Resolve("secret_password_store_sync", api->storeSync) &&
                          secret.Resolve("secret_password_lookup_sync", api->lookupSync) &&
                          secret.Resolve("secret_password_free", api->passwordFree) &&
                          secret.Resolve("secret_password_clear_sync", api->clearSync);
    if (!resolved) return NullSecretStore::Shared();
    const std::string name(Settings::ServiceName);
    void* schema = api->schemaNew(name.c_str(), SchemaFlagsNone, "service", AttributeString, "account",
                                  AttributeString, static_cast<const char*>(nullptr));
    if (!schema) return NullSecretStore::Shared();
    std::shared_ptr<void> ownedSchema(schema, [api](void* s) { api->schemaUnref(s); });
    return std::shared_ptr<ISecretStore>(
        new LinuxSecretStore(std::move(api), std::move(ownedSchema), callLimit));
}

LinuxSecretStore::LinuxSecretStore(std::shared_ptr<const Api> api, std::shared_ptr<void> schema,
                                   std::chrono::milliseconds callLimit)
    : api_(std::move(api)), schema_(std::move(schema)), callLimit_(callLimit) {}

LinuxSecretStore::~LinuxSecretStore() = default;

bool LinuxSecretStore::CallWithinLimit(std::function<void()> call) const {
    if (unresponsive_) return false;
    struct Completion {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    const auto completion = std::make_shared<Completion>();
    std::thread([completion, call = std::move(call)] {
        call();
        const std::lock_guard<std::mutex> lock(completion->mutex);
        completion->done = true;
        completion->finished.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(completion->mutex);
    if (completion->finished.wait_for(lock, callLimit_, [&] { return completion->done; })) return true;
    unresponsive_ = true;  // the call is left to finish, or not, on its own
    return false;
}

// Errors are not wanted (every failure reads as "no key" or false), so no error is asked for.
// Each call owns copies of what it uses, since a call that ran out of time goes on without us.
std::optional<std::string> LinuxSecretStore::Get(std::string_view service, std::string_view account) const {
    const std::optional<Attributes> attributes = ToAttributes(service, account);
    if (!attributes) return std::nullopt;
    const auto secret = std::make_shared<std::optional<std::string>>();
    const bool answered = CallWithinLimit([api = api_, schema = schema_, attributes = *attributes, secret] {
        char* password =
            api->lookupSync(schema.get(), nullptr, nullptr, "service", attributes.service.c_str(), "account",
                            attributes.account.c_str(), static_cast<const char*>(nullptr));
        if (!password) return;
        if (*password) *secret = std::string(password);
        api->passwordFree(password);
    });
    return answered ? *secret : std::nullopt;
}

bool LinuxSecretStore::Set(std::string_view service, std::string_view account,
                           std::string_view secret) const {
    const std::optional<Attributes> attributes = ToAttributes(service, account);
    if (!attributes) return false;
    const auto stored = std::make_shared<bool>(false);
    const bool answered = CallWithinLimit(
        [api = api_, schema = schema_, attributes = *attributes, value = std::string(secret), stored] {
            *stored = api->storeSync(schema.get(), nullptr, Label, value.c_str(), nullptr, nullptr, "service",
                                     attributes.service.c_str(), "account", attributes.account.c_str(),
                                     static_cast<const char*>(nullptr)) != 0;
        });
    return answered && *stored;
}

void LinuxSecretStore::Delete(std::string_view service, std::string_view account) const {
    const std::optional<Attributes> attributes = ToAttributes(service, account);
    if (!attributes) return;
    CallWithinLimit([api = api_, schema = schema_, attributes = *attributes] {
        api->clearSync(schema.get(), nullptr, nullptr, "service", attributes.service.c_str(), "account",
                       attributes.account.c_str(), static_cast<const char*>(nullptr));
    });
}

}  // namespace Korvane::Cli::Config::Keychain
