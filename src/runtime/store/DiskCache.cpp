/*
 * Keeps byte strings in a folder, one file per key, on a worker thread. read, write and remove
 * only queue jobs, which the worker performs in order once it has loaded the index; a read's
 * answer returns as a task that looks up its handler in the Inbox. entries_, byAge_, totalBytes_
 * and indexDirty_ belong to the worker and are used without a lock, while mutex_ guards the job
 * queue, stopping_, running_ and the published totals. Each use gives a file a new tick, and the
 * files with the lowest ticks go first when the total passes capacityBytes.
 */
#include "runtime/store/DiskCache.h"

#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/store/LocalDatabase.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace halvane::runtime {
namespace {

// The eight characters leave no room for a terminator, so both magics are used with an explicit
// length.
constexpr char FILE_MAGIC[8] = {'H', 'V', 'N', 'C', 'A', 'C', 'H', '1'};
constexpr char INDEX_MAGIC[8] = {'H', 'V', 'N', 'I', 'N', 'D', 'X', '1'};
constexpr std::size_t HASH_SIZE = 32;
constexpr std::size_t NAME_SIZE = 2 * HASH_SIZE;
constexpr std::size_t INDEX_ENTRY_SIZE = HASH_SIZE + 8 + 8;
// The index is saved once the worker has had nothing to do for this long.
constexpr auto INDEX_SAVE_DELAY = std::chrono::seconds(2);

using Hash = std::array<unsigned char, HASH_SIZE>;

// No key is passed, so the same bytes hash alike in every run and files are found again after a
// restart.
Hash hashOf(std::string_view bytes) {
    Hash hash;
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    return hash;
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return text;
}

// Accepts just what hex writes, lower case included, so other files in the folder are left alone
// and unhex gets only digits it can decode.
bool isFileName(std::string_view name) {
    return name.size() == NAME_SIZE &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A name back to the hash it spells; the name has been checked.
Hash unhex(std::string_view name) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    Hash hash;
    for (std::size_t i = 0; i < HASH_SIZE; ++i) hash[i] = (unsigned char)(digit(name[2 * i]) << 4 | digit(name[2 * i + 1]));
    return hash;
}

void putU64(std::string& out, std::uint64_t value) {
    // Lowest byte first whatever the machine: 258 is stored as 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::uint64_t getU64(std::string_view in, std::size_t at) {
    std::uint64_t value = 0;
    // The cast to unsigned char stops a byte of 0x80 or more from being sign-extended over the
    // higher bytes. Callers check that at + 8 lies within the input.
    for (int i = 0; i < 8; ++i) value |= std::uint64_t((unsigned char)in[at + i]) << (8 * i);
    return value;
}

// The whole of a regular file, not through a link, unless it is larger than limit.
std::optional<std::string> readWhole(const std::filesystem::path& path, std::uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::uint64_t(info.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    // A file that shrank while being read, or a read error, counts as no file rather than as a
    // short one.
    if (done != bytes.size()) return std::nullopt;
    return bytes;
}

// Writes to a new private file beside the target, then renames it over the target: a reader
// sees the old file or the whole new one.
bool writeAtomically(const std::filesystem::path& target, const std::filesystem::path& temporary,
                     std::initializer_list<std::string_view> parts) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Whatever the umask.
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::string_view part : parts) {
        std::size_t done = 0;
        while (ok && done < part.size()) {
            const ssize_t n = ::write(fd, part.data() + done, part.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += std::size_t(n);
        }
    }
    // close stands first so that the descriptor is released even after a failed write; an error it
    // reports also prevents the rename.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

// The read answers' handlers, kept on the event thread's side: the worker posts only an id and
// the bytes, and the posted task finds the handler here. Shared with the posted tasks, which may
// run after the cache is gone.
struct DiskCache::Inbox {
    struct Handler {
        std::weak_ptr<const void> owner;
        OnRead onRead;
    };
    std::mutex mutex;
    std::unordered_map<std::uint64_t, Handler> handlers;

    // Runs as a posted task. The handler is taken out under the lock but called without it, so
    // onRead may start another read, which locks the same mutex. An id that is gone, as after the
    // cache's destruction, is ignored.
    void deliver(std::uint64_t id, std::optional<std::string> bytes) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto found = handlers.find(id);
            if (found == handlers.end()) return;
            handler = std::move(found->second);
            handlers.erase(found);
        }
        if (handler.owner.expired() || !handler.onRead) return;
        handler.onRead(std::move(bytes));
    }
};

DiskCache::DiskCache(TaskQueue& tasks, Options options)
    : tasks_(tasks), options_(std::move(options)), inbox_(std::make_shared<Inbox>()) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // Reading the index is the worker's first job.
    running_ = 1;
    // Started last, when every member it uses is built and running_ already counts the index load,
    // so pending does not report 0 too early.
    worker_ = std::thread([this] { run(); });
}

DiskCache::~DiskCache() {
    // Declared before the lock so that it is destroyed after it: the handlers' captures are freed
    // with the mutex released.
    std::unordered_map<std::uint64_t, Inbox::Handler> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Queued reads have nobody left to answer, while writes and removals stay and are carried
        // out before join returns.
        std::erase_if(jobs_, [](const Job& job) { return job.kind == Job::Kind::Read; });
    }
    wake_.notify_all();
    worker_.join();
    std::lock_guard lock(inbox_->mutex);
    // Let go here, on the event thread.
    dropped.swap(inbox_->handlers);
}

void DiskCache::read(std::string key, std::weak_ptr<const void> owner, OnRead onRead) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        jobs_.push_back({Job::Kind::Read, id, std::move(key), {}});
    }
    {
        std::lock_guard lock(inbox_->mutex);
        // The handler may be stored after its job because the answer arrives as a posted task,
        // which cannot run before this call returns when read is called on the event thread.
        inbox_->handlers.emplace(id, Inbox::Handler{std::move(owner), std::move(onRead)});
    }
    wake_.notify_one();
}

void DiskCache::write(std::string key, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({Job::Kind::Write, 0, std::move(key), std::move(bytes)});
    }
    wake_.notify_one();
}

void DiskCache::remove(std::string key) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({Job::Kind::Remove, 0, std::move(key), {}});
    }
    wake_.notify_one();
}

std::size_t DiskCache::pending() const {
    std::lock_guard lock(mutex_);
    // Counts the job in hand too, but not answers already posted and still undelivered.
    return jobs_.size() + running_;
}

std::uint64_t DiskCache::sizeBytes() const {
    std::lock_guard lock(mutex_);
    return publishedBytes_;
}

std::size_t DiskCache::entryCount() const {
    std::lock_guard lock(mutex_);
    return publishedEntries_;
}

std::string DiskCache::fileNameFor(std::string_view key) {
    const Hash hash = hashOf(key);
    return hex(hash.data(), hash.size());
}

// --- the worker -----------------------------------------------------------------------------------

void DiskCache::run() {
    // The index is read before the first job: a job of the event thread waits for it.
    try {
        loadIndex();
    } catch (const std::exception& error) {
        // Whatever the folder holds, the cache starts empty rather than not at all.
        log::warning(std::string("Image cache: ") + error.what());
        entries_.clear();
        byAge_.clear();
        totalBytes_ = 0;
    }
    publishTotals();
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            auto ready = [this] { return stopping_ || !jobs_.empty(); };
            if (indexDirty_) {
                // Each pass starts a fresh two-second wait, so steady work postpones the save. The
                // lock is let go before saving, so callers do not wait for the disk; saveIndex
                // clears the flag, and the next pass waits without a timeout.
                if (!wake_.wait_for(lock, INDEX_SAVE_DELAY, ready)) {
                    lock.unlock();
                    saveIndex();
                    continue;
                }
            } else {
                wake_.wait(lock, ready);
            }
            if (jobs_.empty()) break;  // stopping, with nothing left to write
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        try {
            perform(job);
        } catch (const std::exception& error) {
            log::warning(std::string("Image cache: ") + error.what());
        }
        // Published before running_ drops, so that a caller who sees pending reach 0 also sees the
        // totals of the last job. It locks mutex_ itself and must stay ahead of the lock below.
        publishTotals();
        std::lock_guard lock(mutex_);
        --running_;
    }
    if (indexDirty_) saveIndex();
}

void DiskCache::perform(Job& job) {
    switch (job.kind) {
        case Job::Kind::Read: {
            auto bytes = readFile(job.key);
            // Once stopping, the task queue may be gone.
            std::lock_guard lock(mutex_);
            // The destructor sets stopping_ under this same lock, so no task can be posted once it
            // has.
            if (stopping_) return;
            // Shared so that copying the task does not copy the bytes. The task holds inbox_
            // rather than the cache, so it may outlive it.
            auto shared = std::make_shared<std::optional<std::string>>(std::move(bytes));
            tasks_.post([inbox = inbox_, id = job.id, shared] { inbox->deliver(id, std::move(*shared)); });
            return;
        }
        case Job::Kind::Write: writeFile(job.key, job.bytes); return;
        case Job::Kind::Remove: removeFile(fileNameFor(job.key)); return;
    }
}

std::optional<std::string> DiskCache::readFile(const std::string& key) {
    const std::string name = fileNameFor(key);
    const auto entry = entries_.find(name);
    if (entry == entries_.end()) return std::nullopt;
    auto bytes = readWhole(options_.folder / name, MAX_FILE_SIZE);
    const Hash keyHash = hashOf(key);
    // The header is magic at 0, payload length at 8, key hash at 16 and payload hash at 48. The
    // size test comes first because the others read at fixed offsets, and the costly payload hash
    // comes last. The key hash rejects a file that was stored under another key's name.
    auto damaged = [&] {
        if (!bytes || bytes->size() < HEADER_SIZE) return true;
        const std::string_view file(*bytes);
        if (file.substr(0, 8) != std::string_view(FILE_MAGIC, 8)) return true;
        if (getU64(file, 8) != file.size() - HEADER_SIZE) return true;
        if (std::memcmp(file.data() + 16, keyHash.data(), HASH_SIZE) != 0) return true;
        const Hash payloadHash = hashOf(file.substr(HEADER_SIZE));
        return std::memcmp(file.data() + 16 + HASH_SIZE, payloadHash.data(), HASH_SIZE) != 0;
    };
    if (damaged()) {
        log::debug("Image cache: a damaged or foreign file is dropped");
        removeFile(name);
        return std::nullopt;
    }
    // Taken before the header is erased, because sizes count the whole file, as loadIndex does
    // too.
    touch(name, bytes->size());
    bytes->erase(0, HEADER_SIZE);
    return bytes;
}

void DiskCache::writeFile(const std::string& key, const std::string& bytes) {
    const std::uint64_t size = HEADER_SIZE + bytes.size();
    // The size includes the header; a file that could never fit the bound is not written.
    if (size > options_.capacityBytes || size > MAX_FILE_SIZE) return;
    if (!folderMade_) folderMade_ = LocalDatabase::makePrivateFolder(options_.folder);
    const Hash keyHash = hashOf(key);
    const Hash payloadHash = hashOf(bytes);
    std::string header(FILE_MAGIC, 8);
    putU64(header, bytes.size());
    header.append(reinterpret_cast<const char*>(keyHash.data()), HASH_SIZE);
    header.append(reinterpret_cast<const char*>(payloadHash.data()), HASH_SIZE);
    const std::string name = hex(keyHash.data(), keyHash.size());
    // Process id and counter make the name new each time, as O_EXCL requires, and the .tmp- part
    // lets loadIndex recognise leftovers.
    const auto temporary =
        options_.folder / (name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++tempCounter_));
    if (!writeAtomically(options_.folder / name, temporary, {header, bytes})) {
        // Warns once per run of failures; the next success arms it again.
        if (!writeFailing_) log::warning("Image cache: cannot write into " + options_.folder.string());
        writeFailing_ = true;
        // The folder may have gone meanwhile: the next write makes it again.
        folderMade_ = false;
        return;
    }
    writeFailing_ = false;
    // Only after the rename has succeeded, so entries_ does not list a file that was never
    // written.
    touch(name, size);
    evictBeyondBound(name);
}

void DiskCache::removeFile(const std::string& name) {
    ::unlink((options_.folder / name).c_str());
    const auto found = entries_.find(name);
    if (found == entries_.end()) return;
    totalBytes_ -= found->second.size;
    byAge_.erase(found->second.tick);
    entries_.erase(found);
    indexDirty_ = true;
}

void DiskCache::touch(const std::string& name, std::uint64_t size) {
    auto& entry = entries_[name];
    // A tick of 0 marks an entry that the lookup above has just made, with nothing in byAge_ to
    // take out.
    if (entry.tick != 0) byAge_.erase(entry.tick);
    totalBytes_ = totalBytes_ - entry.size + size;
    entry.size = size;
    entry.tick = ++clock_;
    byAge_.emplace(entry.tick, name);
    indexDirty_ = true;
}

void DiskCache::evictBeyondBound(const std::string& keep) {
    // With a bound of 1000 and a total of 1300, dropping the oldest two files of 200 and 250 bytes
    // leaves 850. keep is spared, and writeFile has checked that it fits alone; loadIndex passes
    // an empty name, which spares none.
    while (totalBytes_ > options_.capacityBytes && !byAge_.empty()) {
        const std::string oldest = byAge_.begin()->second;
        if (oldest == keep && byAge_.size() == 1) return;
        removeFile(oldest == keep ? std::next(byAge_.begin())->second : oldest);
    }
}

void DiskCache::publishTotals() {
    std::lock_guard lock(mutex_);
    publishedBytes_ = totalBytes_;
    publishedEntries_ = entries_.size();
}

// --- the index ------------------------------------------------------------------------------------
// "HVNINDX1", the entry count, per entry the name's hash, the file's size and its use tick, then
// the hash of all that. It only orders the files: the folder is the truth, read at each start.

void DiskCache::loadIndex() {
    namespace fs = std::filesystem;
    struct Known {
        std::uint64_t tick;
        std::uint64_t size;
    };
    std::unordered_map<std::string, Known> indexed;
    const auto indexPath = options_.folder / std::string(INDEX_FILE_NAME);
    if (auto bytes = readWhole(indexPath, MAX_FILE_SIZE)) {
        const std::string_view file(*bytes);
        const std::uint64_t count = file.size() >= 16 ? getU64(file, 8) : 0;
        // Two entries make 16 + 96 + 32 = 144 bytes. count is bounded by a division first, so a
        // wild value cannot overflow the multiplication in the last test.
        const bool whole = file.size() >= 16 + HASH_SIZE && file.substr(0, 8) == std::string_view(INDEX_MAGIC, 8) &&
                           count <= (file.size() - 16 - HASH_SIZE) / INDEX_ENTRY_SIZE &&
                           file.size() == 16 + count * INDEX_ENTRY_SIZE + HASH_SIZE;
        const Hash sum = hashOf(file.substr(0, whole ? file.size() - HASH_SIZE : 0));
        if (whole && std::memcmp(file.data() + file.size() - HASH_SIZE, sum.data(), HASH_SIZE) == 0) {
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::size_t at = 16 + std::size_t(i) * INDEX_ENTRY_SIZE;
                indexed[hex(reinterpret_cast<const unsigned char*>(file.data() + at), HASH_SIZE)] =
                    Known{getU64(file, at + HASH_SIZE + 8), getU64(file, at + HASH_SIZE)};
            }
        } else {
            log::warning("Image cache: the index is damaged; it is rebuilt from the files");
        }
    }

    // The files as they are: names the cache gives, regular files only. Files the index does not
    // know (written after its last save) count as older than every indexed one, by their times.
    struct Found {
        std::string name;
        std::uint64_t size;
        bool known;
        std::uint64_t order;
    };
    std::vector<Found> found;
    std::error_code error;
    for (fs::directory_iterator it(options_.folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        const auto status = it->symlink_status(statError);
        if (statError || !fs::is_regular_file(status)) continue;
        const bool cutShort = (name.size() > NAME_SIZE && isFileName(std::string_view(name).substr(0, NAME_SIZE)) &&
                               name.compare(NAME_SIZE, 5, ".tmp-") == 0) ||
                              name.starts_with(std::string(INDEX_FILE_NAME) + ".tmp-");
        if (cutShort) {
            // A write cut short by the end of a run.
            fs::remove(it->path(), statError);
            continue;
        }
        if (!isFileName(name)) continue;
        const std::uint64_t size = it->file_size(statError);
        if (statError) continue;
        const auto known = indexed.find(name);
        if (known != indexed.end()) {
            found.push_back({name, size, true, known->second.tick});
        } else {
            const auto time = it->last_write_time(statError).time_since_epoch().count();
            found.push_back({name, size, false, std::uint64_t(time)});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.known != b.known) return !a.known;
        // order is a tick for known files and a file time for the others; the line above keeps the
        // two from being compared.
        return a.order < b.order;
    });
    bool changed = found.size() != indexed.size();
    for (const auto& file : found) {
        changed = changed || !file.known || indexed[file.name].size != file.size;
        // Files get new ticks in sorted order, so the old ticks matter only for their sequence.
        touch(file.name, file.size);
    }
    // touch has set the flag for each file, so it is overwritten afterwards with whether the index
    // really differs; an eviction below can set it again.
    indexDirty_ = changed;
    // A smaller bound than last time.
    evictBeyondBound({});
}

void DiskCache::saveIndex() {
    // Cleared at the start, so a failed save is not retried every two seconds but waits for the
    // next change.
    indexDirty_ = false;
    if (entries_.empty() && !std::filesystem::exists(options_.folder)) return;
    if (!LocalDatabase::makePrivateFolder(options_.folder)) return;
    std::string out(INDEX_MAGIC, 8);
    putU64(out, byAge_.size());
    for (const auto& [tick, name] : byAge_) {
        const Hash hash = unhex(name);
        out.append(reinterpret_cast<const char*>(hash.data()), HASH_SIZE);
        putU64(out, entries_[name].size);
        putU64(out, tick);
    }
    const Hash sum = hashOf(out);
    const auto target = options_.folder / std::string(INDEX_FILE_NAME);
    const auto temporary = options_.folder / (std::string(INDEX_FILE_NAME) + ".tmp-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(++tempCounter_));
    if (!writeAtomically(target, temporary,
                         {out, std::string_view(reinterpret_cast<const char*>(sum.data()), HASH_SIZE)}))
        log::warning("Image cache: cannot save the index in " + options_.folder.string());
}

}  // namespace halvane::runtime
