#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::runtime {

class LocalDatabase;

// Byte values by key, sealed with libsodium's crypto_secretbox (a fresh random nonce per write)
// under a per-install random key kept in a 0600 file beside the database. Each change is written
// at once. An item that does not decrypt (tampered, or sealed under a lost key) reads as absent.
// Values are never logged.
class EncryptedLocalStore {
public:
    static constexpr const char* KEY_FILE_NAME = "local-store.key";

    // Creates the key file when missing (atomically, 0600); a key file readable by others is made
    // private again, one that is not a plain file of the right size is replaced by a new key.
    EncryptedLocalStore(std::shared_ptr<LocalDatabase> database, std::filesystem::path keyFile);
    EncryptedLocalStore(std::shared_ptr<LocalDatabase> database);  // key file beside the database
    ~EncryptedLocalStore();
    EncryptedLocalStore(const EncryptedLocalStore&) = delete;
    EncryptedLocalStore& operator=(const EncryptedLocalStore&) = delete;

    std::optional<std::string> getItem(std::string_view key) const;
    bool setItem(std::string_view key, std::string_view bytes);
    bool removeItem(std::string_view key);

private:
    static constexpr std::size_t KEY_BYTES = 32;

    void loadOrCreateKey();
    bool readKey(int fd);
    void writeNewKey(bool replace);

    std::shared_ptr<LocalDatabase> database_;
    std::filesystem::path keyFile_;
    std::array<unsigned char, KEY_BYTES> key_{};
};

}  // namespace halvane::runtime
