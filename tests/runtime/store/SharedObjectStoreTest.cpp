/*
 * Checks a named key-value store that holds changes in memory until flush() writes them to a
 * SQLite file. Most checks go through a second store on a newly opened connection, which sees just
 * what was committed. The same file is then put through refused writes, loose permissions, damage
 * and several writers at once, one of them in another process. What was flushed has to survive,
 * and a file damaged beyond use has to give way to a new one.
 */
#include "runtime/store/SharedObjectStore.h"

#include "runtime/core/Log.h"
#include "runtime/store/LocalDatabase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace halvane::runtime;
using halvane::test::TempDir;

namespace {

// Declared ahead because a damage case uses it above its definition.
std::string numbered(std::string prefix, int number);

class SharedObjectStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<LocalDatabase> openDatabase() { return LocalDatabase::openInDirectory(dir.path()); }
    std::filesystem::path databaseFile() const { return dir / LocalDatabase::FILE_NAME; }

    TempDir dir;
};

TEST_F(SharedObjectStoreTest, ValuesOfEveryTypeSurviveAReopen) {
    // Builds about 4 MB of JSON with characters beyond ASCII. Each element ends in a comma, and
    // the last comma is then turned into the closing bracket. In the raw string, \n stays a
    // backslash and a letter, as JSON needs.
    std::string usersJSON = "[";
    while (usersJSON.size() < 4'000'000) usersJSON += R"({"userUserName":"zoë.ß","photos":["😀\nline"]},)";
    usersJSON.back() = ']';
    {
        SharedObjectStore store(openDatabase(), "UserData");
        store.setText("usersJSON", usersJSON);
        store.setText("empty", "");
        // The half checks that a number keeps its fraction.
        store.setNumber("newestPhotoCreatedTime", 1717171717123.5);
        store.setBool("userLiked", true);
        store.setBool("userContributed", false);
        store.setDate("lastUseDate", StoreDate{1700000000000});
        store.setText("gone", "x");
        ASSERT_TRUE(store.flush());
        // "gone" was already flushed, so this removal has to reach the file as well, not just the
        // values in memory.
        store.remove("gone");
        store.setNumber("empty", 3);  // a key may change type
        ASSERT_TRUE(store.flush());
        // Set after the last flush, so it is lost when the store goes: destroying a store doesn't
        // flush it.
        store.setText("unflushed", "lost");
    }
    SharedObjectStore store(openDatabase(), "UserData");
    EXPECT_EQ(store.getText("usersJSON"), usersJSON);
    EXPECT_EQ(store.getNumber("empty"), 3);
    EXPECT_EQ(store.getNumber("newestPhotoCreatedTime"), 1717171717123.5);
    EXPECT_EQ(store.getBool("userLiked"), true);
    EXPECT_EQ(store.getBool("userContributed"), false);
    EXPECT_EQ(store.getDate("lastUseDate"), StoreDate{1700000000000});
    EXPECT_FALSE(store.contains("gone"));
    EXPECT_FALSE(store.contains("unflushed"));
    EXPECT_EQ(store.getText("userLiked"), std::nullopt);  // another type reads as absent
    // The six are "usersJSON", "empty", "newestPhotoCreatedTime", "userLiked", "userContributed"
    // and "lastUseDate"; "empty" counts once although its type changed.
    EXPECT_EQ(store.keys().size(), 6u);
    // Stores of one file are separate by name.
    SharedObjectStore other(openDatabase(), "AppData");
    EXPECT_TRUE(other.keys().empty());
}

TEST_F(SharedObjectStoreTest, FlushIsAllOrNothing) {
    auto database = openDatabase();
    SharedObjectStore store(database, "AppData");
    store.setNumber("usedDaysCount", 1);
    ASSERT_TRUE(store.flush());
    // The trigger makes SQLite refuse one key, so a flush fails partway through its changes. Being
    // TEMP, it exists on this connection alone, and the readers opened below don't meet it.
    ASSERT_EQ(sqlite3_exec(database->handle(),
                           "CREATE TEMP TRIGGER poison BEFORE INSERT ON shared_values WHEN NEW.key = 'poison' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    log::setSink([](log::Level, std::string_view, void*) {}, nullptr);
    store.setNumber("usedDaysCount", 2);
    store.setBool("userLiked", true);
    store.setText("poison", "x");
    EXPECT_FALSE(store.flush());
    log::setSink(nullptr, nullptr);
    {
        // The reader has its own connection and so sees committed data: still 1, and no
        // "userLiked", although neither of those changes was itself refused.
        SharedObjectStore reader(openDatabase(), "AppData");
        EXPECT_EQ(reader.getNumber("usedDaysCount"), 1);
        EXPECT_FALSE(reader.contains("userLiked"));
    }
    EXPECT_TRUE(store.hasPendingChanges());
    ASSERT_EQ(sqlite3_exec(database->handle(), "DROP TRIGGER poison", nullptr, nullptr, nullptr), SQLITE_OK);
    // Nothing is set again before this flush. It succeeds with the changes kept from the failed
    // one, which is why they must stay pending.
    EXPECT_TRUE(store.flush());
    SharedObjectStore reader(openDatabase(), "AppData");
    EXPECT_EQ(reader.getNumber("usedDaysCount"), 2);
    EXPECT_EQ(reader.getBool("userLiked"), true);
}

// The files hold the user's follows and photos: only their owner may read them, also when an
// earlier run left them open to everyone.
TEST_F(SharedObjectStoreTest, DataFolderAndFilesAreTheOwnersAlone) {
    // EXPECT is used because ASSERT can't appear in a function that returns a value. A missing
    // file fails here, so the checks below also prove that all three database files exist.
    const auto mode = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    const auto folder = dir / "data" / "halvane";
    ASSERT_TRUE(LocalDatabase::makePrivateFolder(folder));
    EXPECT_EQ(mode(folder), 0700u);
    // The first run creates the files and ends by opening them to everyone, 0644 and 0755. The
    // second must find them so and bring them back to 0600 and 0700.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "new files" : "files of an earlier, careless run");
        auto database = LocalDatabase::openInDirectory(folder);
        SharedObjectStore store(database, "UserData");
        store.setText("follows", "[]");
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(mode(folder), 0700u);
        for (const char* name : {"local-store.sqlite", "local-store.sqlite-wal", "local-store.sqlite-shm"})
            EXPECT_EQ(mode(folder / name), 0600u) << name;
        database.reset();
        for (const char* name : {"local-store.sqlite", "local-store.sqlite-wal", "local-store.sqlite-shm"})
            ::chmod((folder / name).c_str(), 0644);
        ::chmod(folder.c_str(), 0755);
    }
}

TEST_F(SharedObjectStoreTest, DamagedDatabaseIsMovedAsideAndReplaced) {
    struct Damage {
        const char* name;
        void (*apply)(const std::filesystem::path& file);
    };
    // Each case prepares the path before the store under test opens it: a file that is no
    // database, a real database cut short, and a folder with something in it.
    const Damage damages[] = {
        {"garbage", [](const std::filesystem::path& file) { std::ofstream(file) << std::string(9000, '\x5a'); }},
        {"truncated pages", [](const std::filesystem::path& file) {
             {
                 auto database = LocalDatabase::open(file);
                 SharedObjectStore store(database, "UserData");
                 // 2000 values of 500 bytes make about 1 MB, enough pages for the cut to a third
                 // to remove real data.
                 for (int i = 0; i < 2000; ++i) store.setText(numbered("key", i), std::string(500, 'v'));
                 ASSERT_TRUE(store.flush());
                 // Moves the write-ahead log into the main file and empties it. Otherwise the data
                 // could still sit in the log, and cutting the main file would miss it.
                 sqlite3_exec(database->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
             }
             std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
         }},
        {"directory in the way", [](const std::filesystem::path& file) { std::filesystem::create_directories(file / "x"); }},
    };
    std::vector<std::string> warnings;
    log::setSink([](log::Level level, std::string_view text, void* context) {
        if (level == log::Level::Warning) static_cast<std::vector<std::string>*>(context)->emplace_back(text);
    }, &warnings);
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        TempDir local;
        auto file = local / LocalDatabase::FILE_NAME;
        damage.apply(file);
        // The damage step may open a database itself, so its warnings must not count for the check
        // below.
        warnings.clear();
        {
            SharedObjectStore store(LocalDatabase::open(file), "AppData");
            EXPECT_TRUE(store.keys().empty());
            store.setBool("userLiked", true);
            EXPECT_TRUE(store.flush());
        }
        SharedObjectStore reopened(LocalDatabase::open(file), "AppData");
        EXPECT_EQ(reopened.getBool("userLiked"), true);
        EXPECT_FALSE(warnings.empty());
        int asideFiles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(local.path())) {
            if (entry.path().filename().string().starts_with(std::string(LocalDatabase::FILE_NAME) + ".corrupt-"))
                ++asideFiles;
        }
        // At least one, since the test doesn't fix how many files are moved aside together.
        EXPECT_GE(asideFiles, 1);
    }
    log::setSink(nullptr, nullptr);
}

std::string numbered(std::string prefix, int number) {
    prefix += std::to_string(number);
    return prefix;
}

// Each writer opens its own connection, as a second app process would.
void writeMany(const std::filesystem::path& dataDir, const std::string& writer, int count) {
    auto database = LocalDatabase::openInDirectory(dataDir);
    // With writer "a" this is "Storea", which no other writer touches, while "UserData" is written
    // by all of them.
    SharedObjectStore own(database, std::string("Store") + writer);
    SharedObjectStore shared(database, "UserData");
    for (int i = 0; i < count; ++i) {
        // Flushing both stores on every round gives each writer 120 flushes for a count of 60, so
        // the writers keep meeting at the file's lock.
        own.setNumber(numbered("n", i), i);
        shared.setText(writer + std::to_string(i), "value");
        if (!own.flush() || !shared.flush()) throw std::runtime_error("flush failed");
    }
}

TEST_F(SharedObjectStoreTest, ConcurrentWritersOnOneFileLoseNothing) {
    constexpr int COUNT = 60;
    openDatabase();  // the file exists before the writers race
    // The other process is forked before any thread starts: a child forked from threads may
    // inherit a lock held by one of them.
    pid_t child = fork();
    if (child == 0) {
        // The child must not return into the test framework. _exit ends it without running the
        // fixture's destructors, and the catch turns an exception into exit code 1 for the parent
        // to see.
        try {
            writeMany(dir.path(), "c", COUNT);
            _exit(0);
        } catch (...) {
            _exit(1);
        }
    }
    ASSERT_GT(child, 0);
    std::thread a([&] { writeMany(dir.path(), "a", COUNT); });
    std::thread b([&] { writeMany(dir.path(), "b", COUNT); });
    a.join();
    b.join();
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS means something only if the child exited by itself, so WIFEXITED is checked
    // first; a child killed by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto database = openDatabase();
    // Keys in the shared store carry the writer's name, "a0" to "c59", so none collide and 3 * 60
    // = 180 must be there. A smaller number would mean that one writer's flush had wiped out
    // another's.
    EXPECT_EQ(SharedObjectStore(database, "UserData").keys().size(), 3u * COUNT);
    for (std::string writer : {"a", "b", "c"}) {
        SharedObjectStore own(database, std::string("Store") + writer);
        EXPECT_EQ(own.keys().size(), static_cast<std::size_t>(COUNT)) << writer;
        // The last key is "n59" with the value 59, so the final round of each writer was stored
        // too.
        EXPECT_EQ(own.getNumber(numbered("n", COUNT - 1)), COUNT - 1);
    }
}

}  // namespace
