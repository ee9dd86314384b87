/*
 * Wraps a SQLite connection, its cached statements and its transactions. Database::prepare
 * compiles each SQL text once and lends the handle to a short-lived Statement, which is bound,
 * stepped and read, then reset on destruction for the next use. SQLite failures in opening,
 * preparing, stepping and executing become runtime_error. The connection is opened without
 * SQLite's own mutex, so callers must hold the database lock.
 */
#include "photoservice/Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace halvane::photoservice {

namespace {
// Must be called straight after the failing call, since sqlite3_errmsg describes the most recent
// one on the connection.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

// Borrows the handle; the Database that cached it finalizes it.
Statement::Statement(sqlite3_stmt* statement) : statement_(statement) {}

Statement::~Statement() {
    // Reset also ends a query that was left before its last row, which would otherwise keep its
    // read open. Bindings survive a reset, so they are cleared separately to keep old values out
    // of the next use.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

// Parameter indexes start at 1, while the column indexes of the readers below start at 0.
Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be gone
    // before step runs.
    sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
}

bool Statement::step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(sqlite3_db_handle(statement_), "step");
}

// Steps to the end and discards any rows, for statements run for their effect.
void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
    auto* data = sqlite3_column_text(statement_, column);
    if (!data) return {};
    // The length is asked for after the text, as SQLite requires for a correct byte count, and
    // passing it keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char*>(data), sqlite3_column_bytes(statement_, column));
}

// Keeps NULL apart from an empty string, which text() returns as the same value.
std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Database::Database(const std::string& path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // SQLite can hand back a connection even when opening fails, and it must still be closed.
        // Closing null does nothing.
        sqlite3_close(db_);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    if (!path.empty()) {
        // One service owns its data dir: exclusive locking spares a lock call per statement and keeps a
        // second service from using the same files at once.
        try {
            // Set before WAL is turned on, so SQLite can keep the WAL index in its own memory
            // instead of a shared file.
            execute("PRAGMA locking_mode=EXCLUSIVE");
            execute("PRAGMA journal_mode=WAL");
            execute("PRAGMA synchronous=NORMAL");
        } catch (const std::runtime_error&) {
            // The destructor does not run when a constructor throws, so the connection is closed
            // by hand.
            sqlite3_close(db_);
            throw std::runtime_error("the database " + path + " is in use by another photo service");
        }
    }
    execute("PRAGMA foreign_keys=OFF");
}

Database::~Database() {
    // Statements must be finalized first: sqlite3_close refuses to close a connection that still
    // has any.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void Database::execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        // The message was allocated by SQLite, so it is copied and released before the throw.
        sqlite3_free(error);
        throw std::runtime_error("sql: " + message);
    }
}

Statement Database::prepare(const std::string& sql) {
    auto found = statements_.find(sql);
    // The same SQL text gives the same handle, so two live Statements with equal text would
    // disturb each other's bindings and rows. Finish one before preparing it again.
    if (found != statements_.end()) return Statement(found->second);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail(db_, "prepare " + sql);
    statements_.emplace(sql, statement);
    return Statement(statement);
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

Transaction::Transaction(Database& db, Mode mode) : db_(db) {
    // Immediate claims the write lock at the start; plain BEGIN waits until a statement needs a
    // lock.
    db_.execute(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (!done_) {
        // A failed rollback is swallowed because a destructor that throws during another exception
        // would end the program.
        try {
            db_.execute("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    db_.execute("COMMIT");
    // Set after COMMIT succeeds, so a failed commit still leads to a rollback.
    done_ = true;
}

}  // namespace halvane::photoservice
