/*
 * Seals values with libsodium's secretbox before they reach the encrypted_items table and opens
 * them again on the way out. Construction initialises libsodium and then loads the key from its
 * file, creating it when needed, so the item calls find key_ filled. Changes go through the
 * database's transaction and report success as a bool; reads select directly on the same
 * connection and turn a failure into an absent value.
 */
#include "runtime/store/EncryptedLocalStore.h"

#include "runtime/core/Log.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SqliteStatement.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace halvane::runtime {
namespace {

// key_ reaches secretbox as a bare pointer, so a key length that differed from the array's would
// not be noticed at the calls.
static_assert(crypto_secretbox_KEYBYTES == 32);

// sodium_init returns 1 when the library is already set up, so a second store in the process
// passes; only a negative result is a failure.
void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// write() may take less than asked: if 20 of 32 bytes go out, the next round starts 20 further on
// with 12 left.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

EncryptedLocalStore::EncryptedLocalStore(std::shared_ptr<LocalDatabase> database, std::filesystem::path keyFile)
    : database_(std::move(database)), keyFile_(std::move(keyFile)) {
    // Must come before the key is loaded, since a new key draws on libsodium's random generator.
    initSodium();
    loadOrCreateKey();
}

// The pointer is copied, not moved, because the second argument still reads it. It must not be
// null.
EncryptedLocalStore::EncryptedLocalStore(std::shared_ptr<LocalDatabase> database)
    : EncryptedLocalStore(database, database->file().parent_path() / KEY_FILE_NAME) {}

EncryptedLocalStore::~EncryptedLocalStore() { sodium_memzero(key_.data(), key_.size()); }

void EncryptedLocalStore::loadOrCreateKey() {
    // A missing file costs one round to write and one to read back, which leaves one round for a
    // replacement.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // With O_NOFOLLOW a symbolic link at this path fails to open and so takes the replacement
        // branch below.
        int fd = ::open(keyFile_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                writeNewKey(false);
                continue;  // read back what won: ours or another process's
            }
            log::warning("Key file of the encrypted store is unusable (" + std::string(std::strerror(errno)) +
                         "); replacing it");
            writeNewKey(true);
            continue;
        }
        bool ok = readKey(fd);
        ::close(fd);
        if (ok) return;
        log::warning("Key file of the encrypted store is damaged; replacing it, stored items are lost");
        writeNewKey(true);
    }
    throw std::runtime_error("Cannot set up the key file " + keyFile_.string());
}

bool EncryptedLocalStore::readKey(int fd) {
    struct stat info {};
    // Asks the open descriptor, not the path, so the answers belong to the very file that is read
    // below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // An exact match, so a longer file is not accepted for its first 32 bytes.
    if (info.st_size != static_cast<off_t>(KEY_BYTES)) return false;
    // The mask keeps the group and other bits: 0640 leaves 040 and is tightened, 0600 leaves 0.
    if ((info.st_mode & 077) != 0) {
        log::warning("Key file of the encrypted store was readable by others; made private");
        if (::fchmod(fd, 0600) != 0) return false;
    }
    std::size_t got = 0;
    while (got < KEY_BYTES) {
        ssize_t n = ::read(fd, key_.data() + got, KEY_BYTES - got);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended early. key_ may then be half filled, but a later attempt reads
        // again from offset 0.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a fresh key to a temporary file, then puts it in place in one step: link() when no key may
// exist yet (an existing one wins, so two processes agree), rename() to replace a bad one.
void EncryptedLocalStore::writeNewKey(bool replace) {
    std::array<unsigned char, KEY_BYTES> fresh{};
    randombytes_buf(fresh.data(), fresh.size());
    auto temporary = keyFile_;
    temporary += ".new-" + std::to_string(::getpid()) + "-" + std::to_string(randombytes_random());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("Cannot create the key file " + keyFile_.string());
    // Synced before the file gets its final name, so a crash should not leave a key file without
    // its contents.
    bool ok = writeAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    ::close(fd);
    sodium_memzero(fresh.data(), fresh.size());
    if (ok) {
        if (replace) {
            std::error_code error;
            std::filesystem::remove_all(keyFile_, error);  // a directory or a link in the way
            ok = ::rename(temporary.c_str(), keyFile_.c_str()) == 0;
        } else {
            // link() refuses to overwrite. EEXIST counts as success because the caller reads back
            // whichever key is in place; after a successful link, the unlink below drops only the
            // second name.
            ok = ::link(temporary.c_str(), keyFile_.c_str()) == 0 || errno == EEXIST;
        }
    }
    ::unlink(temporary.c_str());
    if (!ok) throw std::runtime_error("Cannot write the key file " + keyFile_.string());
}

std::optional<std::string> EncryptedLocalStore::getItem(std::string_view key) const {
    try {
        SqliteStatement select(database_->handle(), "SELECT nonce, ciphertext FROM encrypted_items WHERE key = ?");
        select.bind(1, key);
        if (!select.step()) return std::nullopt;
        std::string nonce = select.text(0);
        std::string sealed = select.text(1);
        // Checked first because the nonce is passed without a length, and the subtraction below
        // would wrap around on a shorter text.
        if (nonce.size() != crypto_secretbox_NONCEBYTES || sealed.size() < crypto_secretbox_MACBYTES)
            return std::nullopt;
        // The tag takes 16 bytes, so 21 sealed bytes open to 5. Exactly 16 give an empty string,
        // which is distinct from an absent item.
        std::string plain(sealed.size() - crypto_secretbox_MACBYTES, '\0');
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                       reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
                                       reinterpret_cast<const unsigned char*>(nonce.data()), key_.data()) != 0) {
            log::warning("Encrypted store: an item did not decrypt and is ignored");
            return std::nullopt;
        }
        return plain;
    } catch (const std::exception& error) {
        log::warning(std::string("Encrypted store could not be read: ") + error.what());
        return std::nullopt;
    }
}

bool EncryptedLocalStore::setItem(std::string_view key, std::string_view bytes) {
    // A nonce must not repeat under one key, so replacing an item draws a new one too.
    std::array<unsigned char, crypto_secretbox_NONCEBYTES> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    std::vector<unsigned char> sealed(bytes.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(sealed.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          nonce.data(), key_.data());
    return database_->transaction([&] {
        SqliteStatement upsert(database_->handle(),
                               "INSERT INTO encrypted_items (key, nonce, ciphertext) VALUES (?, ?, ?) "
                               "ON CONFLICT (key) DO UPDATE SET nonce = excluded.nonce, ciphertext = excluded.ciphertext");
        upsert.bind(1, key).bindBlob(2, nonce.data(), nonce.size()).bindBlob(3, sealed.data(), sealed.size()).run();
    });
}

bool EncryptedLocalStore::removeItem(std::string_view key) {
    // Deleting a key that has no row is no error in SQLite, so that commits as well.
    return database_->transaction([&] {
        SqliteStatement erase(database_->handle(), "DELETE FROM encrypted_items WHERE key = ?");
        erase.bind(1, key).run();
    });
}

}  // namespace halvane::runtime
