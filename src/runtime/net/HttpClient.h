#pragma once

#include "runtime/core/Clock.h"
#include "runtime/net/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace halvane::runtime {

class TaskQueue;

// The cookies of one browsing session (a web view), kept in memory for as long as a request or
// the session holds the jar.
class HttpCookieJar {
public:
    HttpCookieJar();
    ~HttpCookieJar();
    HttpCookieJar(const HttpCookieJar&) = delete;
    HttpCookieJar& operator=(const HttpCookieJar&) = delete;

    void* handle() const { return share_; }  // the CURLSH, used on the network thread only

private:
    void* share_;
};

// A started transfer. Destroying or cancelling it drops the transfer; no handler of it runs after
// that. Safe to outlive the client.
class [[nodiscard]] HttpTransfer {
public:
    class Owner;
    struct State;
    HttpTransfer() = default;
    HttpTransfer(std::weak_ptr<Owner> owner, std::shared_ptr<State> state, std::uint64_t id)
        : owner_(std::move(owner)), state_(std::move(state)), id_(id) {}
    HttpTransfer(HttpTransfer&& other) noexcept { *this = std::move(other); }
    HttpTransfer& operator=(HttpTransfer&& other) noexcept;
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    ~HttpTransfer() { cancel(); }

    void cancel();
    // Forgets the transfer without cancelling it (after its completion handler ran).
    void release();
    // Started, and neither completed nor cancelled.
    bool active() const;

private:
    std::weak_ptr<Owner> owner_;
    std::shared_ptr<State> state_;
    std::uint64_t id_ = 0;
};

// The app's HTTP stack: libcurl's multi interface on one network thread. Handlers run on the event
// thread, posted through the task queue; a body asked for as JSON is decoded on its way there, on a
// few threads of the client's own. TLS peers are verified, redirects followed (http and https
// only), a transfer that receives nothing for the idle time-out fails, so does one that outlasts its
// deadline (an answer that trickles in), and so does a body larger than the maximum. Time-outs and
// deadlines run on the client's clock (the system's unless given; a test's manual clock steps them)
// and are checked every 50 ms. Destroying the client cancels every transfer and joins the thread;
// no handler runs afterwards.
class HttpClient {
public:
    using CompletionHandler = std::function<void(HttpResponse&)>;
    using ProgressHandler = std::function<void(std::uint64_t loaded, std::uint64_t total)>;

    static constexpr std::chrono::milliseconds DEFAULT_IDLE_TIMEOUT{60000};
    static constexpr std::chrono::milliseconds DEFAULT_DEADLINE{300000};
    static constexpr std::size_t DEFAULT_MAX_BODY_SIZE = 64u << 20;

    // `clock` is read on the network thread too; null: the system's monotonic clock.
    explicit HttpClient(TaskQueue& tasks, std::shared_ptr<const Clock> clock = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies to every transfer, also those already running. Zero or less: no idle time-out.
    void setIdleTimeout(std::chrono::milliseconds timeout);
    void setIdleTimeout(long milliseconds) { setIdleTimeout(std::chrono::milliseconds(milliseconds)); }
    std::chrono::milliseconds idleTimeout() const;
    // The deadline of transfers started afterwards whose request names none. Zero or less: none.
    void setDeadline(std::chrono::milliseconds deadline);
    std::chrono::milliseconds deadline() const;
    // Applies to transfers started afterwards.
    void setMaxBodySize(std::size_t bytes);
    std::size_t maxBodySize() const;

    // Starts a transfer. `onComplete` runs exactly once unless the transfer is cancelled first;
    // `onProgress` runs zero or more times before it (coalesced: at most one pending at a time).
    HttpTransfer start(HttpRequest request, CompletionHandler onComplete, ProgressHandler onProgress = {});
    // Transfers in flight (tests, diagnostics).
    std::size_t activeTransfers() const;

    // A handle that stays safe after the client is gone; starting through an expired handle
    // returns an inactive transfer and never calls the handlers.
    std::weak_ptr<HttpTransfer::Owner> weakHandle() const;
    static HttpTransfer start(const std::weak_ptr<HttpTransfer::Owner>& client, HttpRequest request,
                              CompletionHandler onComplete, ProgressHandler onProgress = {});

private:
    std::shared_ptr<HttpTransfer::Owner> core_;
};

}  // namespace halvane::runtime
