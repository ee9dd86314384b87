/*
 * Checks a disk cache both by its answers and by the files it leaves behind. Work asked of the
 * cache finishes later, so the tests pump the task queue until an answer has come or nothing is
 * pending. Opening the cache again on the same folder stands for a restart of the program. Tests
 * also damage entry files or the index directly, then check what can still be read and what has
 * left the disk.
 */
#include "runtime/store/DiskCache.h"

#include "runtime/core/TaskQueue.h"
#include "support/RunUntil.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvane::runtime {
namespace {

namespace fs = std::filesystem;
using test::runUntil;

// The extra parentheses around the first iterator keep this from being parsed as a function
// declaration. A file that can't be opened gives an empty string, not an error.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void setFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Members are destroyed in reverse order, so the cache goes before the owner and the queue it
// works with. The folder is built from the temporary directory, which therefore has to come first.
class DiskCacheTest : public testing::Test {
protected:
    // A cache on the folder; the previous one, if any, ends first (as at the end of a run).
    DiskCache& open(std::uint64_t capacity = 1 << 20) {
        // Without this reset the new cache would be built while the old one still had the folder,
        // because the assignment destroys the old object last.
        cache.reset();
        cache = std::make_unique<DiskCache>(tasks, DiskCache::Options{folder, capacity});
        return *cache;
    }
    // The answer of a read, waited for.
    std::optional<std::string> read(const std::string& key) {
        // The flag is separate from the bytes because a miss answers too, with nullopt; waiting
        // for bytes would not tell a miss from an answer still to come.
        bool answered = false;
        std::optional<std::string> bytes;
        cache->read(key, owner, [&](std::optional<std::string> got) {
            answered = true;
            bytes = std::move(got);
        });
        EXPECT_TRUE(runUntil(tasks, [&] { return answered; }));
        return bytes;
    }
    void settle() { ASSERT_TRUE(runUntil(tasks, [&] { return cache->pending() == 0; })); }
    fs::path fileOf(const std::string& key) const { return folder / DiskCache::fileNameFor(key); }

    test::TempDir dir;
    fs::path folder = dir / "image-cache";
    TaskQueue tasks;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    std::unique_ptr<DiskCache> cache;
};

TEST_F(DiskCacheTest, KeepsBytesUnderAHashedNameInAPrivateFolderAndAcrossRestarts) {
    open();
    const std::string key = "http://127.0.0.1:9/media/1_2/thumbnail.jpg?access_token=secret";
    cache->write(key, "picture bytes");
    settle();
    EXPECT_EQ(read(key), "picture bytes");
    EXPECT_EQ(read("http://127.0.0.1:9/other.jpg"), std::nullopt);

    // The name is the hash, never the address nor its token.
    ASSERT_TRUE(fs::exists(fileOf(key)));
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find("secret"), std::string::npos);
        EXPECT_EQ(fileBytes(entry.path()).find("secret"), std::string::npos);
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(fileOf(key).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    open();
    EXPECT_EQ(read(key), "picture bytes");
    EXPECT_EQ(cache->entryCount(), 1u);
    // "picture bytes" is 13 bytes long, so the size reported includes the entry's header.
    EXPECT_EQ(cache->sizeBytes(), DiskCache::HEADER_SIZE + 13);
}

TEST_F(DiskCacheTest, TheLeastRecentlyUsedLeaveBeyondTheBoundAlsoAfterARestart) {
    const std::string picture(1000, 'p');
    // The bound counts header and payload, so 3 * entry holds exactly three pictures and a fourth
    // must push one out.
    const std::uint64_t entry = DiskCache::HEADER_SIZE + picture.size();
    open(3 * entry);
    for (const char* key : {"a", "b", "c"}) cache->write(key, picture);
    settle();
    // "a" is used again, so "b" is now the oldest.
    EXPECT_TRUE(read("a"));
    cache->write("d", picture);
    settle();
    EXPECT_EQ(read("b"), std::nullopt);
    EXPECT_FALSE(fs::exists(fileOf("b")));
    EXPECT_EQ(cache->entryCount(), 3u);
    EXPECT_LE(cache->sizeBytes(), 3 * entry);

    // The order survives the restart: "c" is the oldest now.
    open(3 * entry);
    cache->write("e", picture);
    settle();
    EXPECT_EQ(read("c"), std::nullopt);
    // Reading in this order also leaves "e" as the most recently used, which decides what survives
    // the smaller bound below.
    for (const char* kept : {"a", "d", "e"}) EXPECT_TRUE(read(kept)) << kept;

    // A smaller bound at the next start sheds the oldest at once.
    open(entry);
    settle();
    EXPECT_EQ(cache->entryCount(), 1u);
    EXPECT_TRUE(read("e"));

    // Bytes larger than the whole bound are not kept.
    cache->write("huge", std::string(2 * entry, 'h'));
    settle();
    EXPECT_EQ(read("huge"), std::nullopt);
    EXPECT_TRUE(read("e"));
}

TEST_F(DiskCacheTest, ADamagedOrForeignFileIsAMissAndIsRemoved) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& file, const std::string& otherFile)> damage;
    };
    // Each damage receives the bytes of the entry's file and of another valid one, and returns
    // what replaces the first. The flipped byte is third from the end, in the payload, so the
    // header stays intact. The JPEG start is given with its length, 11, because it holds zero
    // bytes that would otherwise end the string early.
    const Case cases[] = {
        {"empty", [](const std::string&, const std::string&) { return std::string(); }},
        {"cut short", [](const std::string& file, const std::string&) { return file.substr(0, file.size() - 7); }},
        {"header only", [](const std::string& file, const std::string&) { return file.substr(0, DiskCache::HEADER_SIZE); }},
        {"longer than said", [](const std::string& file, const std::string&) { return file + "tail"; }},
        {"a flipped pixel byte",
         [](const std::string& file, const std::string&) {
             std::string flipped = file;
             flipped[flipped.size() - 3] ^= 0x10;
             return flipped;
         }},
        {"another address's file", [](const std::string&, const std::string& other) { return other; }},
        {"a plain JPEG",
         [](const std::string&, const std::string&) { return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(300, 'x'); }},
        {"another magic",
         [](const std::string& file, const std::string&) {
             std::string changed = file;
             changed[0] = 'X';
             return changed;
         }},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing both again gives each case a sound pair, as the case before it ended with the
        // file of "key" removed.
        cache->write("key", "the real picture");
        cache->write("other", "another picture");
        settle();
        // The file changes while the cache is open, so the read itself has to notice; no restart
        // comes in between.
        setFileBytes(fileOf("key"), c.damage(fileBytes(fileOf("key")), fileBytes(fileOf("other"))));
        EXPECT_EQ(read("key"), std::nullopt);
        EXPECT_FALSE(fs::exists(fileOf("key")));
        EXPECT_EQ(read("other"), "another picture");
    }
    // A folder or a link in place of a file is no entry either.
    fs::create_directory(fileOf("a folder"));
    // The link leads to a sound entry file, so following it would find valid bytes, though stored
    // for another key.
    fs::create_symlink(fileOf("other"), fileOf("a link"));
    open();
    EXPECT_EQ(read("a folder"), std::nullopt);
    EXPECT_EQ(read("a link"), std::nullopt);
    EXPECT_EQ(read("other"), "another picture");
}

TEST_F(DiskCacheTest, ALostOrDamagedIndexIsRebuiltFromTheFiles) {
    const fs::path index = folder / std::string(DiskCache::INDEX_FILE_NAME);
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"lost", [&] { fs::remove(index); }},
        {"garbage", [&] { setFileBytes(index, "not an index at all"); }},
        {"cut short", [&] { setFileBytes(index, fileBytes(index).substr(0, 40)); }},
        {"a flipped byte",
         [&] {
             std::string bytes = fileBytes(index);
             bytes[20] ^= 1;
             setFileBytes(index, bytes);
         }},
        {"claims a huge count",
         [&] {
             std::string bytes = fileBytes(index);
             for (int i = 8; i < 16; ++i) bytes[i] = '\xFF';
             setFileBytes(index, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        open();
        cache->write("one", "first");
        cache->write("two", "second");
        // Ending the cache leaves the index on disk, and no live cache can then write over the
        // damage that follows.
        cache.reset();
        ASSERT_TRUE(fs::exists(index));
        c.damage();
        // A write cut short by the end of a run is cleared away too.
        setFileBytes(folder / (DiskCache::fileNameFor("three") + ".tmp-1-1"), "half a pict");
        open();
        EXPECT_EQ(read("one"), "first");
        EXPECT_EQ(read("two"), "second");
        EXPECT_EQ(read("three"), std::nullopt);
        EXPECT_EQ(cache->entryCount(), 2u);
        EXPECT_FALSE(fs::exists(folder / (DiskCache::fileNameFor("three") + ".tmp-1-1")));
    }
}

TEST_F(DiskCacheTest, RemoveForgetsTheKeyAndAReadForAnOwnerGoneIsDropped) {
    open();
    cache->write("gone", "bytes");
    cache->write("kept", "bytes");
    // Asked for without waiting for the writes, so the removal must hold even if the write of the
    // same key is still under way.
    cache->remove("gone");
    settle();
    EXPECT_EQ(read("gone"), std::nullopt);
    EXPECT_FALSE(fs::exists(fileOf("gone")));

    bool called = false;
    auto shortLived = std::make_shared<int>(1);
    cache->read("kept", shortLived, [&](std::optional<std::string>) { called = true; });
    shortLived.reset();
    settle();
    // The queue runs a little longer, in case an answer arrives after the pending count has
    // reached zero.
    test::runFor(tasks, 0.05);
    EXPECT_FALSE(called);
    // The writes asked for are done before the cache ends.
    cache->write("last", "written at the end");
    // There is no settle() here: ending the cache right after the write has to be enough for the
    // bytes to reach the disk.
    cache.reset();
    tasks.drain();
    open();
    EXPECT_EQ(read("last"), "written at the end");
}

}  // namespace
}  // namespace halvane::runtime
