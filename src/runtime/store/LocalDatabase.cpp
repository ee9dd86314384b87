/*
 * Opens a SQLite file in WAL mode, checks it, creates its tables and keeps the connection. A file
 * judged damaged is moved out of the way and the open is tried once more; any other failure
 * throws. File modes are tightened before and after opening. Changes passed to transaction then
 * run one at a time under a mutex, and the bool tells whether they were committed.
 */
#include "runtime/store/LocalDatabase.h"

#include "runtime/core/Log.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <system_error>

namespace halvane::runtime {
namespace {

// How long a statement waits for another connection's lock before it gives up with SQLITE_BUSY.
constexpr int BUSY_TIMEOUT_MS = 5000;

// The value column has no declared type, so SQLite keeps each value as it was bound. The script
// runs at every open, and IF NOT EXISTS leaves an existing table as it is, even if the columns
// here change.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS shared_values (
    store TEXT NOT NULL,
    key TEXT NOT NULL,
    type INTEGER NOT NULL,
    value,
    PRIMARY KEY (store, key)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS encrypted_items (
    key TEXT PRIMARY KEY NOT NULL,
    nonce BLOB NOT NULL,
    ciphertext BLOB NOT NULL
);
)sql";

// Damaged lets the caller move the file away; Failed must leave it in place, since a lock or a
// full disk says nothing about its contents.
enum class OpenResult { Ok, Damaged, Failed };

// Opens and checks one file; on success `out` holds the connection.
OpenResult tryOpen(const std::filesystem::path& file, sqlite3*& out, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // The message is copied before closing because it belongs to the connection. Closing a null
    // connection does nothing.
    auto fail = [&](int code) {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close_v2(db);
        // Extended codes carry the primary code in the low byte: 267, a kind of corruption, gives
        // 11, SQLITE_CORRUPT.
        int primary = code & 0xFF;
        return (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_CANTOPEN)
                   ? OpenResult::Damaged
                   : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db, 0);
    // Set before the first statements, as switching to WAL can itself meet a lock.
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if ((rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc);
    std::string verdict;
    rc = sqlite3_exec(
        db, "PRAGMA quick_check;",
        [](void* context, int, char** values, char**) {
            auto& text = *static_cast<std::string*>(context);
            // quick_check returns the single row "ok" or a row per problem; the first is enough
            // for the message. A nonzero return would abort the query.
            if (text.empty() && values[0]) text = values[0];
            return 0;
        },
        &verdict, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (verdict != "ok") {
        why = "integrity check: " + verdict;
        sqlite3_close_v2(db);
        return OpenResult::Damaged;
    }
    if ((rc = sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    out = db;
    return OpenResult::Ok;
}

// SQLite creates its files 0644 (its journals copy the database's mode); files of earlier runs are
// tightened too. By path only: closing a descriptor of the database would drop every lock the
// process's connections hold on it (POSIX locks belong to the process), and writers would collide.
void keepPrivate(const std::filesystem::path& file) {
    // The empty suffix stands for the database itself. A companion that does not exist only makes
    // chmod fail, which is ignored.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto companion = file;
        companion += suffix;
        ::chmod(companion.c_str(), 0600);
    }
}

void moveAside(const std::filesystem::path& file) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    auto aside = file;
    aside += ".corrupt-" + std::to_string(stamp);
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    // The path must be free for the second attempt, so a file that cannot be renamed is deleted
    // and its contents are lost.
    if (error) std::filesystem::remove_all(file, error);
    // The journal moves along under the matching name: it belongs to the old database and must not
    // lie beside the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        auto companion = file;
        companion += suffix;
        auto companionAside = aside;
        companionAside += suffix;
        std::filesystem::rename(companion, companionAside, error);
    }
    log::warning("Local store " + file.filename().string() + " could not be read; moved aside as " +
                 aside.filename().string() + ", starting empty");
}

}  // namespace

std::shared_ptr<LocalDatabase> LocalDatabase::open(const std::filesystem::path& file) {
    makePrivateFolder(file.parent_path());
    keepPrivate(file);
    sqlite3* db = nullptr;
    std::string why;
    OpenResult result = tryOpen(file, db, why);
    if (result == OpenResult::Damaged) {
        log::warning("Local store: " + why);
        moveAside(file);
        keepPrivate(file);
        result = tryOpen(file, db, why);
    }
    if (result != OpenResult::Ok) throw std::runtime_error("Cannot open the local store " + file.string() + ": " + why);
    keepPrivate(file);  // the files SQLite has just made
    return std::make_shared<LocalDatabase>(db, file);
}

bool LocalDatabase::makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories also returns false for a folder that already exists, so the result is
    // judged by what is there now.
    if (!std::filesystem::is_directory(folder, error)) return false;
    ::chmod(folder.c_str(), 0700);
    return true;
}

// The v2 form puts off the actual close while statements are still open, instead of refusing.
LocalDatabase::~LocalDatabase() { sqlite3_close_v2(db_); }

void LocalDatabase::check(int code, const char* what) const {
    // Row and done are the normal results of stepping a statement, not errors.
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return;
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_));
}

bool LocalDatabase::transaction(const std::function<void()>& body) {
    // A connection holds one transaction at a time, so threads take turns. The body must not call
    // transaction itself: SQLite refuses a nested BEGIN.
    std::lock_guard lock(mutex_);
    try {
        // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
        // before the body has run.
        check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), "begin");
    } catch (const std::exception& error) {
        log::warning(std::string("Local store: ") + error.what());
        return false;
    }
    try {
        body();
        check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), "commit");
        return true;
    } catch (const std::exception& error) {
        // Also reached when COMMIT fails, which can leave the transaction open and would block the
        // next BEGIN. The result is ignored, as SQLite may already have rolled back by itself.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        log::warning(std::string("Local store: ") + error.what());
        return false;
    }
}

}  // namespace halvane::runtime
