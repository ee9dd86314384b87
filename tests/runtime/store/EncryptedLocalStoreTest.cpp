/*
 * Checks a store that keeps its items encrypted in a SQLite database, with the key in a file
 * beside it. The tests reopen the store on one folder, and alter the database rows or the key file
 * to see which items still open. An item that can't be decrypted reads as absent, just like one
 * that was never set. Log lines are collected throughout, and the end of each test checks that the
 * token is in none of them.
 */
#include "runtime/store/EncryptedLocalStore.h"

#include "runtime/core/Log.h"
#include "runtime/store/LocalDatabase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include <sys/stat.h>

using namespace halvane::runtime;
using halvane::test::TempDir;

namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// If stat fails, the zeroed struct yields 0, which can't match the 0600 the tests expect. stat
// follows links, so for a link this gives the mode of its target.
mode_t permissions(const std::filesystem::path& file) {
    struct stat info {};
    stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

class EncryptedLocalStoreTest : public ::testing::Test {
protected:
    // The sink is a plain function pointer, so the lambda can't capture; the list of lines reaches
    // it through the context pointer.
    void SetUp() override {
        log::setSink([](log::Level, std::string_view text, void* context) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(text);
        }, &logLines);
    }
    void TearDown() override {
        // The sink comes off first, since it points into this fixture and must not outlive it.
        log::setSink(nullptr, nullptr);
        for (const auto& line : logLines) EXPECT_EQ(line.find(TOKEN), std::string::npos) << line;
    }

    std::unique_ptr<EncryptedLocalStore> open() {
        // The connection is kept in the fixture so that tests can run SQL on the same database
        // behind the store's back.
        database = LocalDatabase::openInDirectory(dir.path());
        return std::make_unique<EncryptedLocalStore>(database);
    }
    std::filesystem::path keyFile() const { return dir / EncryptedLocalStore::KEY_FILE_NAME; }

    static constexpr const char* TOKEN = "1234567.abcdefSECRETtoken";
    TempDir dir;
    std::shared_ptr<LocalDatabase> database;
    std::vector<std::string> logLines;
};

TEST_F(EncryptedLocalStoreTest, ItemsSurviveAReopenSealedUnderAPrivateKey) {
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    const std::string binary("\0\x01\xff\x7f", 4);
    {
        auto store = open();
        EXPECT_TRUE(store->setItem("AccessToken", "old"));
        EXPECT_TRUE(store->setItem("AccessToken", TOKEN));
        EXPECT_TRUE(store->setItem("Binary", binary));
        EXPECT_TRUE(store->setItem("Gone", "x"));
        EXPECT_TRUE(store->removeItem("Gone"));
    }
    EXPECT_EQ(permissions(keyFile()), 0600u);
    EXPECT_EQ(std::filesystem::file_size(keyFile()), 32u);
    // The fixture still holds the database here, so the scan covers whatever files the open
    // connection keeps next to the main one.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(fileBytes(entry.path()).find(TOKEN), std::string::npos) << entry.path();
    }
    auto store = open();
    EXPECT_EQ(store->getItem("AccessToken"), TOKEN);
    EXPECT_EQ(store->getItem("Binary"), binary);
    EXPECT_EQ(store->getItem("Gone"), std::nullopt);
    EXPECT_EQ(store->getItem("Never"), std::nullopt);
}

TEST_F(EncryptedLocalStoreTest, TamperedItemReadsAsAbsent) {
    auto store = open();
    ASSERT_TRUE(store->setItem("AccessToken", TOKEN));
    ASSERT_TRUE(store->setItem("Other", "kept"));
    ASSERT_EQ(sqlite3_exec(database->handle(),
                           "UPDATE encrypted_items SET ciphertext = "
                           // The sixth byte always changes, whatever it was.
                           "substr(ciphertext, 1, 5) || "
                           "CASE WHEN substr(ciphertext, 6, 1) = x'00' THEN x'01' ELSE x'00' END || "
                           "substr(ciphertext, 7) WHERE key = 'AccessToken'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The store was not reopened, so this also shows that it doesn't answer from a copy of the
    // value in memory.
    EXPECT_EQ(store->getItem("AccessToken"), std::nullopt);
    EXPECT_EQ(store->getItem("Other"), "kept");
    // A nonce of the wrong size is no better.
    sqlite3_exec(database->handle(), "UPDATE encrypted_items SET nonce = x'00' WHERE key = 'Other'", nullptr, nullptr,
                 nullptr);
    EXPECT_EQ(store->getItem("Other"), std::nullopt);
}

TEST_F(EncryptedLocalStoreTest, KeyFileIsRepairedOrReplaced) {
    open()->setItem("AccessToken", TOKEN);

    // Readable by others: made private, the key still opens the items.
    std::filesystem::permissions(keyFile(), std::filesystem::perms(0644));
    EXPECT_EQ(open()->getItem("AccessToken"), TOKEN);
    EXPECT_EQ(permissions(keyFile()), 0600u);

    // Damaged or missing: a new key; old items read as absent and new ones work.
    const std::pair<const char*, void (*)(const std::filesystem::path&)> damages[] = {
        {"short", [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 7); }},
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
        {"link", [](const std::filesystem::path& file) {
             // The old file has to go first, as create_symlink fails on an existing path. The
             // target is a device that can be read without end, not a regular file.
             std::filesystem::remove(file);
             std::filesystem::create_symlink("/dev/zero", file);
         }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        // Seals the item under the key now in place, so that the damage has something to make
        // unreadable.
        open()->setItem("AccessToken", TOKEN);
        damage(keyFile());
        auto store = open();
        EXPECT_EQ(store->getItem("AccessToken"), std::nullopt);
        // symlink_status doesn't follow links, so a link left in place would fail here.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(keyFile())));
        EXPECT_EQ(permissions(keyFile()), 0600u);
        store->setItem("AccessToken", "fresh");
        // A fresh open shows that the new key was saved to the file and not just held in memory.
        EXPECT_EQ(open()->getItem("AccessToken"), "fresh");
    }
}

}  // namespace
