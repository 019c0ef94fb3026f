// Stands in for the macOS Security framework: the keychain functions the store calls, keeping
// generic passwords in memory, plus a log of the calls (with the lengths passed) for tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr std::int32_t Ok = 0;
constexpr std::int32_t ItemNotFound = -25300;
constexpr std::int32_t DuplicateItem = -25299;

struct Item {
    std::string password;
};

// Keyed by service and account. Map nodes keep their address while other entries come and go, so
// the address of an Item can serve as the handle given to callers.
std::map<std::pair<std::string, std::string>, Item> items;
std::string log;
// Raised when a find hands out a password buffer and lowered when that buffer is freed.
int outstandingData = 0;

void Note(const std::string& line) {
    log += line + "\n";
}

std::string Lengths(std::uint32_t serviceLength, std::uint32_t accountLength) {
    return " service=" + std::to_string(serviceLength) + " account=" + std::to_string(accountLength);
}

// Compares addresses without reading through `item`, so a handle to a deleted entry can be tested
// before it is used.
bool Owns(const void* item) {
    for (const auto& entry : items) {
        if (&entry.second == item) return true;
    }
    return false;
}

}  // namespace

extern "C" {

std::int32_t SecKeychainFindGenericPassword(const void*, std::uint32_t serviceLength, const char* service,
                                            std::uint32_t accountLength, const char* account,
                                            std::uint32_t* passwordLength, void** passwordData, void** item) {
    // Logged before the lookup, so a failed search leaves a line too, such as "find service=7
    // account=4".
    Note("find" + Lengths(serviceLength, accountLength));
    // The names are taken by length, so they need no terminating zero, and a wrong length makes a
    // different key.
    const auto found = items.find({std::string(service, serviceLength), std::string(account, accountLength)});
    if (found == items.end()) return ItemNotFound;
    const std::string& password = found->second.password;
    if (passwordLength) *passwordLength = static_cast<std::uint32_t>(password.size());
    // A caller may pass null for results it does not want. The extra byte keeps the allocation
    // above zero for an empty password; no terminator is written, so the length must be used.
    if (passwordData) {
        *passwordData = std::malloc(password.size() + 1);
        std::memcpy(*passwordData, password.data(), password.size());
        ++outstandingData;
    }
    if (item) *item = &found->second;
    return Ok;
}

std::int32_t SecKeychainItemFreeContent(void*, void* data) {
    Note("free");
    // A null pointer was not counted when handed out, so it is not counted back.
    if (data) --outstandingData;
    std::free(data);
    return Ok;
}

std::int32_t SecKeychainItemModifyAttributesAndData(void* item, const void*, std::uint32_t length,
                                                    const void* data) {
    Note("modify password=" + std::to_string(length));
    // The handle is checked before the cast below reads it as an Item.
    if (!Owns(item)) return ItemNotFound;
    static_cast<Item*>(item)->password.assign(static_cast<const char*>(data), length);
    return Ok;
}

std::int32_t SecKeychainAddGenericPassword(void*, std::uint32_t serviceLength, const char* service,
                                           std::uint32_t accountLength, const char* account,
                                           std::uint32_t passwordLength, const void* passwordData,
                                           void** item) {
    Note("add" + Lengths(serviceLength, accountLength) + " password=" + std::to_string(passwordLength));
    // try_emplace leaves an existing entry as it is, so adding the same service and account twice
    // reports a duplicate and keeps the first password.
    const auto [entry, added] =
        items.try_emplace({std::string(service, serviceLength), std::string(account, accountLength)},
                          Item{std::string(static_cast<const char*>(passwordData), passwordLength)});
    if (!added) return DuplicateItem;
    if (item) *item = &entry->second;
    return Ok;
}

std::int32_t SecKeychainItemDelete(void* item) {
    Note("delete");
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (&it->second == item) {
            // Erasing ends the life of the handle and of the iterator, so the loop is left at
            // once.
            items.erase(it);
            return Ok;
        }
    }
    return ItemNotFound;
}

// For the tests: the calls since the last reset, one a line; then forgets them and every item.
const char* FakeSecurityLog() {
    // The pointer refers to the live log; the next logged call or reset may invalidate it.
    return log.c_str();
}
void FakeSecurityReset() {
    log.clear();
    items.clear();
    // Buffers from earlier finds should be freed before this: a later free would take the count to
    // -1.
    outstandingData = 0;
}
int FakeSecurityItemCount() {
    return static_cast<int>(items.size());
}
// Password data handed out and not yet released.
int FakeSecurityOutstandingData() {
    return outstandingData;
}
}
