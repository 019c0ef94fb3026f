/*
 * Reads, writes and removes generic passwords through Security framework functions resolved at run
 * time. TryCreate fills the Api table and gives a store only when every function was found; the
 * store then owns that table. Get, Set and Delete all begin with Api::Find, which can copy out the
 * password, hand out the item reference, or both. A status other than success is not passed on: it
 * becomes none, false or no action.
 */
#include "Korvane.Cli/config/keychain/MacOsSecretStore.h"

#include <cstdint>
#include <limits>

#include "Korvane.Cli/platform/SharedLibrary.h"

namespace Korvane::Cli::Config::Keychain {

namespace {

constexpr std::int32_t StatusOk = 0;

// Must hold before Length is called, because the framework takes 32-bit lengths: a size of
// 4294967297 would be cast to 1 and stand for a much shorter string.
bool FitsLength(std::string_view bytes) {
    return bytes.size() <= std::numeric_limits<std::uint32_t>::max();
}

std::uint32_t Length(std::string_view bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

}  // namespace

// The Security framework functions we call, declared here: statuses are OSStatus (32-bit),
// lengths UInt32, keychains and items opaque references (none: the default search list).
struct MacOsSecretStore::Api {
    std::int32_t (*findGenericPassword)(const void* keychains, std::uint32_t serviceLength,
                                        const char* service, std::uint32_t accountLength, const char* account,
                                        std::uint32_t* passwordLength, void** passwordData, void** item);
    std::int32_t (*itemFreeContent)(void* attributes, void* data);
    std::int32_t (*itemModifyAttributesAndData)(void* item, const void* attributes, std::uint32_t length,
                                                const void* data);
    std::int32_t (*addGenericPassword)(void* keychain, std::uint32_t serviceLength, const char* service,
                                       std::uint32_t accountLength, const char* account,
                                       std::uint32_t passwordLength, const void* passwordData, void** item);
    std::int32_t (*itemDelete)(void* item);

    // Looks the item up and releases the password data it returns, copying it into `password`
    // and handing out the item reference where asked (the reference is not asked for where it
    // is not needed: it would only have to be released).
    bool Find(std::string_view service, std::string_view account, std::string* password, void** item) const {
        if (!FitsLength(service) || !FitsLength(account)) return false;
        std::uint32_t length = 0;
        void* data = nullptr;
        if (findGenericPassword(nullptr, Length(service), service.data(), Length(account), account.data(),
                                &length, &data, item) != StatusOk)
            return false;
        // The data is counted, not zero-terminated, so `length` alone tells where the password
        // ends.
        if (password && data) password->assign(static_cast<const char*>(data), length);
        // The framework allocated the data, so it is given back even when the caller wanted only
        // the item reference.
        itemFreeContent(nullptr, data);
        return true;
    }
};

std::shared_ptr<ISecretStore> MacOsSecretStore::TryCreate(const std::string& framework) {
    Platform::SharedLibrary security(framework);
    auto api = std::make_unique<Api>();
    const bool resolved =
        security.Resolve("SecKeychainFindGenericPassword", api->findGenericPassword) &&
        security.Resolve("SecKeychainItemFreeContent", api->itemFreeContent) &&
        security.Resolve("SecKeychainItemModifyAttributesAndData", api->itemModifyAttributesAndData) &&
        security.Resolve("SecKeychainAddGenericPassword", api->addGenericPassword) &&
        security.Resolve("SecKeychainItemDelete", api->itemDelete);
    // A null pointer, not the NullSecretStore, tells SecretStoreFactory to try another store.
    if (!resolved) return nullptr;
    return std::shared_ptr<ISecretStore>(new MacOsSecretStore(std::move(api)));
}

MacOsSecretStore::MacOsSecretStore(std::unique_ptr<const Api> api) : api_(std::move(api)) {}

MacOsSecretStore::~MacOsSecretStore() = default;

std::optional<std::string> MacOsSecretStore::Get(std::string_view service, std::string_view account) const {
    std::string secret;
    // An item with an empty password reads the same as no item, as ISecretStore requires.
    if (!api_->Find(service, account, &secret, nullptr) || secret.empty()) return std::nullopt;
    return secret;
}

bool MacOsSecretStore::Set(std::string_view service, std::string_view account,
                           std::string_view secret) const {
    if (!FitsLength(secret)) return false;
    void* item = nullptr;
    // An existing item is changed in place, since the keychain refuses a second one with the same
    // service and account. The null attribute list leaves its attributes as they are.
    if (api_->Find(service, account, nullptr, &item))
        return api_->itemModifyAttributesAndData(item, nullptr, Length(secret), secret.data()) == StatusOk;
    // Find also answers false when a name is too long, so the lengths are tested again before they
    // are narrowed for the add call.
    if (!FitsLength(service) || !FitsLength(account)) return false;
    return api_->addGenericPassword(nullptr, Length(service), service.data(), Length(account), account.data(),
                                    Length(secret), secret.data(), nullptr) == StatusOk;
}

void MacOsSecretStore::Delete(std::string_view service, std::string_view account) const {
    void* item = nullptr;
    // The reference is set only by a successful lookup, so nothing is deleted without one.
    if (api_->Find(service, account, nullptr, &item)) api_->itemDelete(item);
}

}  // namespace Korvane::Cli::Config::Keychain
