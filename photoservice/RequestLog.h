#pragma once

#include "photoservice/HttpUtil.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace halvane::photoservice {

struct RequestRecord {
    std::string method;
    std::string path;
    QueryPairs query;  // in the order sent; secrets replaced by "REDACTED"
    QueryPairs form;
    int status = 0;    // 0 while running, and for a dropped connection
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point end;
    bool finished = false;
};

// The most requests whose paths fully match `pathPattern` (ECMAScript) that were in flight at once.
int maxConcurrency(const std::vector<RequestRecord>& records, const std::string& pathPattern);

class RequestLog {
public:
    static constexpr std::size_t kCapacity = 100000;

    std::size_t begin(RequestRecord record);
    void finish(std::size_t ticket, int status);
    std::vector<RequestRecord> records() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<RequestRecord> records_;
    std::size_t firstTicket_ = 0;  // ticket of records_.front()
};

QueryPairs redactSecrets(QueryPairs pairs);

}  // namespace halvane::photoservice
