#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace halvane::photoservice {

enum class FaultKind {
    None,            // only the added latency
    ErrorStatus,     // `status` with the body {"meta": meta}
    DropConnection,  // the connection closes before any answer
    TruncatedBody,   // the real answer's headers, then half its body, then the connection closes
    HtmlBody,        // an HTML page with `status` instead of the answer
    StalledBody,     // the real headers and half the body, then nothing until the service stops
    ExtraRecords,    // the real answer with `records` put at the front of its "data" list
    TrickleBody,     // the real answer, one byte every `intervalMs`
    FixedBody,       // `status` with `body` as it is, as JSON
    HostileImage,    // 200 with an image that hangs or bombs a careless decoder, chosen by the path
};

struct Fault {
    std::string pathPattern = ".*";  // ECMAScript, matched against the whole decoded path
    std::string method;              // "" for every method
    FaultKind kind = FaultKind::None;
    int latencyMs = 0;
    int status = 500;
    nlohmann::json meta;  // ErrorStatus: the answer's meta; `code` defaults to `status`
    int times = -1;       // how many matching requests it hits; -1 for all
    int intervalMs = 2000;  // TrickleBody: the pause before each byte
    std::string body;       // FixedBody
    // The request waits until the fault is released (or the service stops), then takes its latency.
    bool held = false;
    nlohmann::json records;  // ExtraRecords: the list put in front
};

// A fault as a request took it, with the id it was added under.
struct TakenFault {
    int id;
    Fault fault;
};

std::optional<FaultKind> faultKindFromName(const std::string& name);

class FaultInjector {
public:
    int add(const Fault& fault);  // throws std::regex_error for a bad pattern
    void remove(int id);
    void clear();
    // The first fault that matches, counted as used.
    std::optional<TakenFault> take(const std::string& method, const std::string& path);

private:
    struct Entry {
        int id;
        Fault fault;
        std::regex pattern;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

}  // namespace halvane::photoservice
