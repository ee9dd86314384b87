/*
 * Runs HTTP transfers for the event thread on one network thread that drives a curl multi handle.
 * A started request is queued under a mutex, picked up by the network loop, filled by curl's
 * callbacks, and turned into a response when curl reports the end or a time limit passes. The
 * response goes back as a task, by way of a decoder thread when JSON was asked for. Both sides
 * share a per-transfer state whose flags decide, on the event thread, whether a handler may still
 * run. Shutdown silences handlers, then joins the network thread, then the decoders.
 */
#include "runtime/net/HttpClient.h"

#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"
#include "runtime/net/BoundedJson.h"
#include "runtime/net/UrlEncoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace halvane::runtime {

std::string HttpResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size()) continue;
        bool same = std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (same) return value;
    }
    return {};
}

namespace {

// Both the client core and the cookie jar call this, so whichever is built first sets curl up, and
// call_once makes a second thread wait until that is done.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by the network thread and the tasks it posts. Handlers are only touched on the event
// thread; `cancelled` is set there too, so a task that runs after a cancel sees it.
}  // namespace

struct HttpTransfer::State {
    HttpClient::CompletionHandler onComplete;
    HttpClient::ProgressHandler onProgress;
    bool wantsProgress = false;  // set before the network thread sees the state, read there
    std::shared_ptr<std::atomic<bool>> clientAlive;
    std::atomic<bool> cancelled{false};
    // True from the posting of a progress task until that task starts, which keeps at most one
    // queued per transfer.
    std::atomic<bool> progressPending{false};
    std::atomic<std::uint64_t> loaded{0};
    std::atomic<std::uint64_t> total{0};

    bool wanted() const { return *clientAlive && !cancelled; }
};

namespace {

using TransferState = HttpTransfer::State;

// Network-thread side of one transfer.
struct Transfer {
    HttpTransfer::Owner* owner = nullptr;
    std::uint64_t id = 0;
    std::shared_ptr<TransferState> state;
    HttpRequest request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string postBody;
    HttpResponse response;
    double started = 0;       // on the client's clock, seconds
    double lastActivity = 0;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    curl_off_t uploaded = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still points at the header list; postBody and
    // errorBuffer, being members, outlast this body.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }
};

}  // namespace

class HttpTransfer::Owner {
public:
    Owner(TaskQueue& tasks, std::shared_ptr<const Clock> clock);
    ~Owner();

    HttpTransfer start(const std::shared_ptr<Owner>& self, HttpRequest request,
                       HttpClient::CompletionHandler onComplete, HttpClient::ProgressHandler onProgress);
    void cancel(std::uint64_t id);
    std::size_t active() const;

    std::atomic<long long> idleTimeoutMs{HttpClient::DEFAULT_IDLE_TIMEOUT.count()};
    std::atomic<std::size_t> maxBodySize{HttpClient::DEFAULT_MAX_BODY_SIZE};
    std::atomic<long long> deadlineMs{HttpClient::DEFAULT_DEADLINE.count()};

private:
    void run();
    void addPending();
    bool setUp(Transfer& transfer);
    void finish(Transfer& transfer, CURLcode result);
    void failOverdue();
    double now() const { return clock_->now(); }
    void postProgress(const std::shared_ptr<TransferState>& state);
    void decodeLater(std::function<void()> job);
    void runDecoder();
    void stopDecoders();

    static size_t onBody(char* data, size_t size, size_t count, void* user);
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow);

    TaskQueue& tasks_;
    std::shared_ptr<const Clock> clock_;
    // Every State gets a copy of this pointer, so a task run after the Owner is gone can still
    // read the flag.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    CURLM* multi_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::uint64_t nextId_ = 1;  // event thread

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> toAdd_;
    std::vector<std::uint64_t> toCancel_;
    std::size_t activeCount_ = 0;

    // Network thread only.
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> running_;
    // Raw pointers into running_, so an entry has to leave both maps together.
    std::unordered_map<CURL*, Transfer*> byHandle_;

    // JSON bodies are decoded here: on the network thread they would hold up every other transfer,
    // and on the event thread a burst of answers would cost frames. Started with the first one.
    static constexpr int DECODERS = 4;
    std::mutex decodeMutex_;
    std::condition_variable decodeWake_;
    std::deque<std::function<void()>> decodeJobs_;
    std::vector<std::thread> decoders_;
    bool decodersStopping_ = false;
};

HttpTransfer::Owner::Owner(TaskQueue& tasks, std::shared_ptr<const Clock> clock)
    : tasks_(tasks), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
    initCurlOnce();
    multi_ = curl_multi_init();
    // Started last, since run() uses multi_ and the members declared after thread_ straight away.
    thread_ = std::thread([this] { run(); });
}

// The flag goes down first so tasks already posted stay silent. The network thread is joined
// before the decoders because finish() on it can still queue jobs or create decoder threads, and
// curl's multi handle goes only after the transfers are destroyed.
HttpTransfer::Owner::~Owner() {
    *alive_ = false;
    stopping_ = true;
    curl_multi_wakeup(multi_);
    thread_.join();
    stopDecoders();
    running_.clear();
    byHandle_.clear();
    toAdd_.clear();
    curl_multi_cleanup(multi_);
}

HttpTransfer HttpTransfer::Owner::start(const std::shared_ptr<Owner>& self, HttpRequest request,
                                        HttpClient::CompletionHandler onComplete,
                                        HttpClient::ProgressHandler onProgress) {
    auto transfer = std::make_unique<Transfer>();
    transfer->owner = this;
    transfer->id = nextId_++;
    transfer->state = std::make_shared<TransferState>();
    transfer->state->onComplete = std::move(onComplete);
    transfer->state->wantsProgress = static_cast<bool>(onProgress);
    transfer->state->onProgress = std::move(onProgress);
    transfer->state->clientAlive = alive_;
    transfer->request = std::move(request);
    transfer->maxBody = maxBodySize;
    // A request without its own deadline takes the client's current one, so 0 becomes 300000 with
    // the default. If the client's is zero or less too, failOverdue() skips the check.
    if (transfer->request.deadline.count() <= 0) transfer->request.deadline = std::chrono::milliseconds(deadlineMs);
    auto id = transfer->id;
    auto state = transfer->state;
    {
        std::lock_guard lock(mutex_);
        toAdd_.push_back(std::move(transfer));
        ++activeCount_;
    }
    curl_multi_wakeup(multi_);
    return HttpTransfer(self, state, id);
}

// A transfer still in toAdd_ was never seen by the network thread and is dropped right here. Any
// other id is left for addPending(), because curl handles in use belong to the network thread.
void HttpTransfer::Owner::cancel(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    for (auto it = toAdd_.begin(); it != toAdd_.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->state->cancelled = true;
            toAdd_.erase(it);
            --activeCount_;
            return;
        }
    }
    toCancel_.push_back(id);
    curl_multi_wakeup(multi_);
}

std::size_t HttpTransfer::Owner::active() const {
    std::lock_guard lock(mutex_);
    return activeCount_;
}

// Each pass takes in new work, lets curl move data, ends what curl reports as done, then ends what
// is overdue. A wakeup sent while no poll is waiting makes the next poll return at once, so work
// queued mid-pass isn't left until the timeout.
void HttpTransfer::Owner::run() {
    while (!stopping_) {
        addPending();
        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = byHandle_.find(message->easy_handle);
            // finish() removes the handle, which invalidates message, so the result is passed by
            // value.
            if (found != byHandle_.end()) finish(*found->second, message->data.result);
        }
        failOverdue();
        // While transfers run, wake every 50 ms to check their time-outs; new work wakes us.
        curl_multi_poll(multi_, nullptr, 0, running_.empty() ? 1000 : 50, nullptr);
    }
}

void HttpTransfer::Owner::addPending() {
    std::vector<std::unique_ptr<Transfer>> adds;
    std::vector<std::uint64_t> cancels;
    {
        std::lock_guard lock(mutex_);
        // Both queues are taken under one lock, so a cancelled id found here belongs to a transfer
        // taken in an earlier pass, and handling cancels before adds is enough.
        adds.swap(toAdd_);
        cancels.swap(toCancel_);
    }
    for (auto id : cancels) {
        auto found = running_.find(id);
        if (found == running_.end()) continue;  // already finished
        found->second->state->cancelled = true;
        curl_multi_remove_handle(multi_, found->second->easy);
        byHandle_.erase(found->second->easy);
        running_.erase(found);
        std::lock_guard lock(mutex_);
        --activeCount_;
    }
    for (auto& transfer : adds) {
        Transfer& t = *transfer;
        if (!setUp(t)) {
            // The transfer isn't in running_ yet, so the erase in finish() finds nothing and adds
            // keeps t alive; the failure still reaches onComplete as a normal answer.
            finish(t, CURLE_FAILED_INIT);
            continue;
        }
        // The clock starts here and not in start(), so time spent in toAdd_ doesn't count towards
        // either limit.
        t.started = t.lastActivity = now();
        curl_multi_add_handle(multi_, t.easy);
        byHandle_[t.easy] = &t;
        running_[t.id] = std::move(transfer);
    }
}

bool HttpTransfer::Owner::setUp(Transfer& t) {
    t.easy = curl_easy_init();
    if (!t.easy) return false;
    CURL* e = t.easy;
    const HttpRequest& request = t.request;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Halvane/1.0.0");
    // Refuses a body whose announced length is over the limit before it is received; onBody()
    // covers lengths that weren't announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBody));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Owner::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Owner::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Owner::onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    if (request.method == "POST") {
        t.postBody = encodeForm(request.form);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size keeps curl from measuring the body with strlen, and POSTFIELDS doesn't
        // copy, hence postBody in the Transfer.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.postBody.c_str());
        t.headerList = curl_slist_append(t.headerList, "Content-Type: application/x-www-form-urlencoded");
    } else if (request.method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // libcurl sends a request again on a new connection when a pooled one turns out dead, which a
    // POST must never be: it could like, comment or follow twice. On a connection of its own there is
    // nothing to retry.
    if (request.method != "GET" && request.method != "HEAD") {
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    // No "Expect: 100-continue" round trip for small forms.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    for (const auto& [name, value] : request.headers) {
        t.headerList = curl_slist_append(t.headerList, (name + ": " + value).c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    if (request.cookies) {
        // The request's shared_ptr keeps the jar alive until ~Transfer has cleaned up the easy
        // handle that uses it.
        curl_easy_setopt(e, CURLOPT_SHARE, static_cast<CURLSH*>(request.cookies->handle()));
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
    }
    return true;
}

// Runs on the network thread inside curl_multi_perform for each chunk. Returning anything but the
// byte count makes curl abort the transfer.
size_t HttpTransfer::Owner::onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    t.lastActivity = t.owner->now();
    // A body of exactly maxBody passes: with a limit of 100 and 90 stored, 10 more bytes fit and
    // 11 don't.
    if (t.response.body.size() + bytes > t.maxBody) {
        t.tooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    // Nothing may throw through curl's C frames; running out of memory fails the transfer.
    try {
        t.response.body.append(data, bytes);
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.state->loaded = t.response.body.size();
        t.state->total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        // Only the chunk that flips progressPending posts a task; later chunks just update the
        // counters that task will read.
        if (t.state->wantsProgress && !t.state->progressPending.exchange(true)) t.owner->postProgress(t.state);
    } catch (...) {
        return 0;
    }
    return bytes;
}

// curl hands over one complete header line per call, line ending included. "Content-Type:
// text/html" is stored as "content-type" and "text/html"; lines without a colon, such as the blank
// one that ends the header, are accepted and skipped.
size_t HttpTransfer::Owner::onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    t.lastActivity = t.owner->now();
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        t.response.headers.clear();  // a new answer (after a redirect or a 100 Continue)
        return bytes;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    auto value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    try {  // nothing may throw through curl's C frames
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        t.response.headers.emplace_back(std::move(name), std::string(value));
    } catch (...) {
        return 0;
    }
    return bytes;
}

int HttpTransfer::Owner::onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto& t = *static_cast<Transfer*>(user);
    // Sending a body counts as activity too.
    if (ulnow != t.uploaded) {
        t.uploaded = ulnow;
        t.lastActivity = t.owner->now();
    }
    return 0;
}

void HttpTransfer::Owner::postProgress(const std::shared_ptr<TransferState>& state) {
    tasks_.post([state] {
        // Cleared before the counters are read, so a chunk arriving from here on posts a new task
        // and the latest count isn't lost.
        state->progressPending = false;
        if (!state->wanted() || !state->onProgress) return;
        // A copy runs: the handler may cancel the transfer, which drops the stored one.
        auto onProgress = state->onProgress;
        onProgress(state->loaded, state->total);
    });
}

// Ends a transfer, whether done, failed or overdue, on the network thread. What the answer needs
// is moved or copied out of t first, since erasing it from running_ destroys it.
void HttpTransfer::Owner::finish(Transfer& t, CURLcode result) {
    HttpResponse response = std::move(t.response);
    if (t.easy) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // Stays 0 when no HTTP answer came; with an error it can still be set, for instance 200
        // when the body then grew too large.
        response.status = static_cast<int>(status);
        char* effective = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
        response.url = effective ? effective : t.request.url;
    } else {
        response.url = t.request.url;
    }
    // Checked before result, because the abort in onBody() shows up there only as a write error.
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.error = "Response body larger than " + std::to_string(t.maxBody) + " bytes";
    } else if (result != CURLE_OK) {
        response.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
    }
    auto state = t.state;
    if (t.easy) {
        curl_multi_remove_handle(multi_, t.easy);
        byHandle_.erase(t.easy);
    }
    const bool decode = t.request.decodeJson;
    running_.erase(t.id);  // destroys t
    // Runs on a decoder thread or right here on the network thread. It holds its own response and
    // a share of the state, so t may already be gone, and it uses this, which is valid because the
    // destructor joins both kinds of thread.
    auto deliver = [this, decode, state = std::move(state), response = std::move(response)]() mutable {
        if (decode && state->wanted() && !response.body.empty())
            response.json = std::make_shared<nlohmann::json>(parseBoundedJson(response.body));
        // Moved, so this thread keeps no reference that could be the last one.
        tasks_.post([state = std::move(state), response = std::move(response)]() mutable {
            if (!state->wanted()) return;
            state->cancelled = true;  // done: nothing more for this transfer
            // Moved out so the handler's captures are let go when this task ends, even if an
            // HttpTransfer still holds the state.
            auto handler = std::move(state->onComplete);
            state->onProgress = nullptr;
            if (handler) handler(response);
        });
        // Counted until the answer waits on the event thread: whoever sees no transfer active finds
        // every answer posted.
        std::lock_guard lock(mutex_);
        --activeCount_;
    };
    if (decode) {
        decodeLater(std::move(deliver));
    } else {
        deliver();
    }
}

void HttpTransfer::Owner::decodeLater(std::function<void()> job) {
    std::lock_guard lock(decodeMutex_);
    if (decoders_.empty())
        for (int i = 0; i < DECODERS; ++i) decoders_.emplace_back([this] { runDecoder(); });
    decodeJobs_.push_back(std::move(job));
    decodeWake_.notify_one();
}

// Up to four of these run at once, so answers may be posted in another order than they arrived. A
// stop wins over jobs still queued.
void HttpTransfer::Owner::runDecoder() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(decodeMutex_);
            decodeWake_.wait(lock, [this] { return decodersStopping_ || !decodeJobs_.empty(); });
            if (decodersStopping_) return;
            job = std::move(decodeJobs_.front());
            decodeJobs_.pop_front();
        }
        // Called without the lock, or the decoders would work one at a time and block
        // decodeLater().
        job();
    }
}

// Answers still waiting to be decoded are dropped, as the client's handlers no longer run.
void HttpTransfer::Owner::stopDecoders() {
    {
        std::lock_guard lock(decodeMutex_);
        decodersStopping_ = true;
    }
    decodeWake_.notify_all();
    for (auto& decoder : decoders_) decoder.join();
    decodeJobs_.clear();
}

// Ends, as failed transfers like any other, those idle for the time-out and those past their deadline.
void HttpTransfer::Owner::failOverdue() {
    const long long idleLimit = idleTimeoutMs;
    const double time = now();
    // Collected first, because finish() erases from running_ and would break the loop over it.
    std::vector<Transfer*> overdue;
    for (auto& [id, t] : running_) {
        const long long deadline = t->request.deadline.count();
        // Clock values are in seconds, limits in milliseconds: started at 10.0 and now at 12.5
        // gives 2500, which is over a deadline of 2000 but not one of 2500.
        if (deadline > 0 && (time - t->started) * 1000 > deadline) {
            std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "Operation timed out after %lld ms (its deadline)",
                          deadline);
            overdue.push_back(t.get());
        } else if (idleLimit > 0 && (time - t->lastActivity) * 1000 > idleLimit) {
            std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "No data received for %lld ms", idleLimit);
            overdue.push_back(t.get());
        }
    }
    for (Transfer* t : overdue) finish(*t, CURLE_OPERATION_TIMEDOUT);
}

// The transfer held so far is cancelled before the new one is taken over. other has to end up
// empty, or its destructor would cancel the transfer just moved.
HttpTransfer& HttpTransfer::operator=(HttpTransfer&& other) noexcept {
    if (this != &other) {
        cancel();
        owner_ = std::move(other.owner_);
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.release();
    }
    return *this;
}

void HttpTransfer::cancel() {
    // The exchange makes a second cancel, or one after completion, skip straight to release().
    if (state_ && !state_->cancelled.exchange(true)) {
        // A completion already posted sees the flag and stays silent.
        if (auto owner = owner_.lock()) owner->cancel(id_);
        // The network thread may hold the state's last reference; the handlers (and whatever
        // they captured) must die here, on the event thread.
        state_->onComplete = nullptr;
        state_->onProgress = nullptr;
    }
    release();
}

void HttpTransfer::release() {
    owner_.reset();
    state_.reset();
    id_ = 0;
}

// Turns false just before the completion handler is called, since the delivering task sets
// cancelled first.
bool HttpTransfer::active() const { return state_ && state_->wanted(); }

HttpCookieJar::HttpCookieJar() {
    initCurlOnce();
    CURLSH* share = curl_share_init();
    // No lock callbacks are given to the share, so a jar must serve the network thread of one
    // client only.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    share_ = share;
}

HttpCookieJar::~HttpCookieJar() { curl_share_cleanup(static_cast<CURLSH*>(share_)); }

HttpClient::HttpClient(TaskQueue& tasks, std::shared_ptr<const Clock> clock)
    : core_(std::make_shared<HttpTransfer::Owner>(tasks, std::move(clock))) {}

HttpClient::~HttpClient() = default;

// failOverdue() reads this value on each pass, which is why running transfers follow a change.
void HttpClient::setIdleTimeout(std::chrono::milliseconds timeout) { core_->idleTimeoutMs = timeout.count(); }

std::chrono::milliseconds HttpClient::idleTimeout() const { return std::chrono::milliseconds(core_->idleTimeoutMs); }

void HttpClient::setDeadline(std::chrono::milliseconds deadline) { core_->deadlineMs = deadline.count(); }

std::chrono::milliseconds HttpClient::deadline() const { return std::chrono::milliseconds(core_->deadlineMs); }

void HttpClient::setMaxBodySize(std::size_t bytes) { core_->maxBodySize = bytes; }

std::size_t HttpClient::maxBodySize() const { return core_->maxBodySize; }

HttpTransfer HttpClient::start(HttpRequest request, CompletionHandler onComplete, ProgressHandler onProgress) {
    return core_->start(core_, std::move(request), std::move(onComplete), std::move(onProgress));
}

std::size_t HttpClient::activeTransfers() const { return core_->active(); }

std::weak_ptr<HttpTransfer::Owner> HttpClient::weakHandle() const { return core_; }

HttpTransfer HttpClient::start(const std::weak_ptr<HttpTransfer::Owner>& client, HttpRequest request,
                               CompletionHandler onComplete, ProgressHandler onProgress) {
    auto core = client.lock();
    if (!core) return {};
    return core->start(core, std::move(request), std::move(onComplete), std::move(onProgress));
}

}  // namespace halvane::runtime
