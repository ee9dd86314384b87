/*
 * Keeps a bounded, mutex-guarded history of requests and works out from a copy of it how many
 * overlapped. begin hands out a ticket and finish uses it to complete that record; tickets keep
 * counting through eviction and clear, so a late finish cannot land on another request's record.
 */
#include "photoservice/RequestLog.h"

#include <algorithm>
#include <regex>

namespace halvane::photoservice {

int maxConcurrency(const std::vector<RequestRecord>& records, const std::string& pathPattern) {
    std::regex pattern(pathPattern);
    // Ends sort before starts at the same instant: a request that ends as another starts did not overlap.
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> edges;
    for (const auto& record : records) {
        if (!std::regex_match(record.path, pattern)) continue;
        edges.emplace_back(record.start, 1);
        // A request still running counts as in flight until the end of time.
        edges.emplace_back(record.finished ? record.end : std::chrono::steady_clock::time_point::max(), -1);
    }
    std::sort(edges.begin(), edges.end());
    int current = 0, best = 0;
    // Runs of 0 to 5 and 5 to 9 give +1, -1, +1, -1, so the best is 1.
    for (const auto& [time, delta] : edges) best = std::max(best, current += delta);
    return best;
}

std::size_t RequestLog::begin(RequestRecord record) {
    std::lock_guard guard(mutex_);
    if (records_.size() == kCapacity) {
        records_.pop_front();
        ++firstTicket_;
    }
    records_.push_back(std::move(record));
    return firstTicket_ + records_.size() - 1;
}

void RequestLog::finish(std::size_t ticket, int status) {
    std::lock_guard guard(mutex_);
    // With firstTicket_ 3 and two records, only tickets 3 and 4 are accepted.
    if (ticket < firstTicket_ || ticket - firstTicket_ >= records_.size()) return;
    auto& record = records_[ticket - firstTicket_];
    record.status = status;
    record.end = std::chrono::steady_clock::now();
    record.finished = true;
}

std::vector<RequestRecord> RequestLog::records() const {
    std::lock_guard guard(mutex_);
    return {records_.begin(), records_.end()};
}

void RequestLog::clear() {
    std::lock_guard guard(mutex_);
    // Moves past the dropped tickets, so finishing one of them does nothing.
    firstTicket_ += records_.size();
    records_.clear();
}

QueryPairs redactSecrets(QueryPairs pairs) {
    for (auto& [key, value] : pairs)
        if (key == "access_token" || key == "password" || key == "client_secret" || key == "code" ||
            key == "code_verifier" || key == "refresh_token" || key == "token")
            value = "REDACTED";
    return pairs;
}

}  // namespace halvane::photoservice
