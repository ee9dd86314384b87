#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace halvane::runtime {

// The app's one SQLite file in the data directory, shared by the shared-object stores and the
// encrypted local store. WAL journal and a busy time-out, so two app processes on one data
// directory take turns instead of failing or corrupting it.
class LocalDatabase {
public:
    static constexpr const char* FILE_NAME = "local-store.sqlite";

    // Opens or creates the file, readable by its owner only (0600, its journals too), in a private
    // folder. A file that cannot be opened as a database, or is corrupt, is moved
    // aside ("<name>.corrupt-<time>") with a warning and replaced by an empty database. Throws
    // std::runtime_error only when not even an empty database can be created there.
    static std::shared_ptr<LocalDatabase> open(const std::filesystem::path& file);
    static std::shared_ptr<LocalDatabase> openInDirectory(const std::filesystem::path& dataDir) {
        return open(dataDir / FILE_NAME);
    }

    // Makes the folder (and its parents) if missing and keeps it to its owner (0700): it holds the
    // user's follows and photos. False when there is no folder there afterwards.
    static bool makePrivateFolder(const std::filesystem::path& folder);

    explicit LocalDatabase(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase&) = delete;
    LocalDatabase& operator=(const LocalDatabase&) = delete;

    sqlite3* handle() const { return db_; }
    const std::filesystem::path& file() const { return file_; }

    // Runs `body` in one write transaction (BEGIN IMMEDIATE, waiting out other writers). Returns
    // false, rolled back and logged, when the body throws or SQLite fails.
    bool transaction(const std::function<void()>& body);
    // Throws std::runtime_error with SQLite's message when `code` is an error.
    void check(int code, const char* what) const;

private:
    sqlite3* db_;
    std::filesystem::path file_;
    std::recursive_mutex mutex_;
};

}  // namespace halvane::runtime
