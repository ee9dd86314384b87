#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace halvane::runtime {

class TaskQueue;

// A bounded cache of byte strings on disk, keyed by a text (an address), least recently used out.
// A file is named by the key's hash, never by the key, so no path comes from outside; it holds a
// header (magic, payload length, the key's hash, the payload's hash) that every read checks, and a
// file that fails the check is a miss and is removed. Files are written to a temporary name and
// renamed, 0600 in a 0700 folder.
//
// All file work runs on one worker thread, in the order asked; read answers reach the event thread
// through the task queue. The index (each file's size and its place in the use order) is kept in
// the folder, saved when the worker has been idle a moment and at the end; on start it is checked
// against the folder, so a lost or damaged index is rebuilt from the files and a stale one mended.
class DiskCache {
public:
    static constexpr std::string_view INDEX_FILE_NAME = "index";
    // The header in front of each payload.
    static constexpr std::size_t HEADER_SIZE = 8 + 8 + 32 + 32;
    // A file larger than this is foreign, whatever the bound.
    static constexpr std::uint64_t MAX_FILE_SIZE = 64ull << 20;

    struct Options {
        std::filesystem::path folder;
        // Bytes of files, headers included; files that do not fit are removed, oldest first.
        std::uint64_t capacityBytes = 256ull << 20;
    };
    // The bytes, or none for a miss.
    using OnRead = std::function<void(std::optional<std::string> bytes)>;

    DiskCache(TaskQueue& tasks, Options options);
    // Waits for the writes and removals already asked for (local files, quick) and saves the
    // index; reads not yet answered are dropped.
    ~DiskCache();
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // onRead runs on the event thread, and only while owner lives. A hit becomes the most recently used.
    void read(std::string key, std::weak_ptr<const void> owner, OnRead onRead);
    // Stores the bytes under the key (replacing what it held), then removes the least recently used
    // files beyond the bound. Bytes larger than the whole bound are not stored.
    void write(std::string key, std::string bytes);
    void remove(std::string key);

    // Jobs queued or running (tests, benchmarks).
    std::size_t pending() const;
    // What the index holds after the worker's last step.
    std::uint64_t sizeBytes() const;
    std::size_t entryCount() const;
    const std::filesystem::path& folder() const { return options_.folder; }
    std::uint64_t capacityBytes() const { return options_.capacityBytes; }

    // The name of the key's file in the folder: the hex of its 32-byte generic hash.
    static std::string fileNameFor(std::string_view key);

    struct Inbox;

private:
    struct Job {
        enum class Kind { Read, Write, Remove } kind;
        std::uint64_t id = 0;
        std::string key;
        std::string bytes;
    };
    struct Entry {
        std::uint64_t size = 0;
        std::uint64_t tick = 0;
    };

    // Worker thread.
    void run();
    void perform(Job& job);
    std::optional<std::string> readFile(const std::string& key);
    void writeFile(const std::string& key, const std::string& bytes);
    void removeFile(const std::string& name);
    void touch(const std::string& name, std::uint64_t size);
    void evictBeyondBound(const std::string& keep);
    void loadIndex();
    void saveIndex();
    void publishTotals();

    TaskQueue& tasks_;
    Options options_;
    std::shared_ptr<Inbox> inbox_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::uint64_t nextId_ = 1;
    std::uint64_t publishedBytes_ = 0;
    std::size_t publishedEntries_ = 0;

    // The worker's own.
    std::unordered_map<std::string, Entry> entries_;
    std::map<std::uint64_t, std::string> byAge_;
    std::uint64_t totalBytes_ = 0;
    std::uint64_t clock_ = 0;
    std::uint64_t tempCounter_ = 0;
    bool indexDirty_ = false;
    bool folderMade_ = false;
    // One warning for a run of failed writes (a full disk), not one a picture.
    bool writeFailing_ = false;

    std::thread worker_;
};

}  // namespace halvane::runtime
