/*
 * Wraps one SQLite prepared statement so that error codes become exceptions and a sequence of
 * calls needs no checks between them. A caller prepares it in the constructor, binds parameters in
 * a chain, then either loops on step() and reads columns or calls run(). Parameters are counted
 * from 1, columns from 0.
 */
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace halvane::runtime {

// One prepared statement, finalized when it goes. Binding and stepping throw std::runtime_error
// with SQLite's message on failure.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
        // On failure SQLite leaves statement_ null, so nothing leaks although the destructor does
        // not run after a throwing constructor.
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) fail("prepare");
    }
    ~SqliteStatement() { sqlite3_finalize(statement_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before
        // the statement is stepped.
        check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    SqliteStatement& bindBlob(int index, const void* data, std::size_t size) {
        // SQLite binds a null pointer as NULL, so an empty blob is given a non-null pointer to
        // stay a zero-length blob.
        check(sqlite3_bind_blob64(statement_, index, size ? data : "", size, SQLITE_TRANSIENT));
        return *this;
    }
    SqliteStatement& bind(int index, double value) {
        check(sqlite3_bind_double(statement_, index, value));
        return *this;
    }
    SqliteStatement& bind(int index, long long value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    SqliteStatement& bindNull(int index) {
        check(sqlite3_bind_null(statement_, index));
        return *this;
    }

    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail("step");
    }
    // Discards any rows, then resets the statement so that it can be bound and run again.
    void run() {
        while (step()) {
        }
        sqlite3_reset(statement_);
    }

    long long integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::string text(int column) const {
        // Built from pointer and byte count, so zero bytes inside the text survive. NULL and empty
        // text both give an empty string.
        auto* data = reinterpret_cast<const char*>(sqlite3_column_blob(statement_, column));
        return data ? std::string(data, sqlite3_column_bytes(statement_, column)) : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail("bind");
    }
    [[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_)); }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace halvane::runtime
