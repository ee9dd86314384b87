#include "support/ServiceFixture.h"

#include <algorithm>

namespace halvane::test {

photoservice::Options ServiceFixture::smallServiceOptions() {
    photoservice::Options options;
    options.seedSize.followedAccounts = 12;
    options.seedSize.otherAccounts = 20;
    options.seedSize.posts = 300;
    options.seedSize.ownPosts = 6;
    options.seedSize.days = 30;
    options.threads = 16;
    return options;
}

ServiceFixture::ServiceFixture(photoservice::Options options) {
    tasks.setWakeHandler([this] {
        std::lock_guard lock(mutex_);
        wake_ = true;
        posted_.notify_one();
    });
    baseURL = service.start(options);
}

ServiceFixture::~ServiceFixture() {
    // What is still posted may hold objects that use the HTTP client. The client goes before the
    // service (members end in reverse order), so the service need not wait out kept-alive connections.
    tasks.drain();
}

void ServiceFixture::turn(Clock::time_point until) {
    tasks.drain();
    for (auto& pump : pumps_) pump();
    std::unique_lock lock(mutex_);
    // With pumps to run, wake often; otherwise sleep until something is posted.
    const auto limit = pumps_.empty() ? until : std::min(until, Clock::now() + std::chrono::milliseconds(5));
    posted_.wait_until(lock, limit, [this] { return wake_; });
    wake_ = false;
}

bool ServiceFixture::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (true) {
        tasks.drain();
        if (predicate()) return true;
        if (Clock::now() >= until) return false;
        turn(until);
    }
}

void ServiceFixture::runFor(std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) turn(until);
    tasks.drain();
}

bool ServiceFixture::runUntilIdle(std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (true) {
        tasks.drain();
        // A transfer that ends posts its answer before it stops counting. A cancelled one posts
        // nothing and wakes no one, so the loop looks again every few milliseconds.
        if (http.activeTransfers() == 0 && tasks.empty()) return true;
        if (Clock::now() >= until) return false;
        turn(std::min(until, Clock::now() + std::chrono::milliseconds(2)));
    }
}

std::vector<photoservice::RequestRecord> ServiceFixture::requests(std::string_view pathPrefix) const {
    std::vector<photoservice::RequestRecord> found;
    for (auto& record : service.requestLog())
        if (record.path.starts_with(pathPrefix)) found.push_back(record);
    return found;
}

std::string ServiceFixture::value(const photoservice::QueryPairs& pairs, std::string_view key) {
    for (const auto& [k, v] : pairs)
        if (k == key) return v;
    return "<absent>";
}

std::vector<std::string> ServiceFixture::keys(const photoservice::QueryPairs& pairs) {
    std::vector<std::string> result;
    for (const auto& [k, v] : pairs) result.push_back(k);
    return result;
}

}  // namespace halvane::test
