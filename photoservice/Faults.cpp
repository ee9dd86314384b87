/*
 * Keeps a list of faults behind one mutex and hands a request the earliest added entry that
 * matches it. add() compiles the path pattern and gives out an id, take() finds a match and uses
 * up one of its hits, and remove() or clear() drops entries early.
 */
#include "photoservice/Faults.h"

#include <algorithm>

namespace halvane::photoservice {

std::optional<FaultKind> faultKindFromName(const std::string& name) {
    static const std::pair<const char*, FaultKind> names[] = {
        {"latency", FaultKind::None},          {"error", FaultKind::ErrorStatus},
        {"drop", FaultKind::DropConnection},   {"truncate", FaultKind::TruncatedBody},
        {"html", FaultKind::HtmlBody},         {"stall", FaultKind::StalledBody},
        {"extra", FaultKind::ExtraRecords},    {"trickle", FaultKind::TrickleBody},
        {"body", FaultKind::FixedBody},
        {"hostile-image", FaultKind::HostileImage}};
    for (const auto& [text, kind] : names)
        if (name == text) return kind;
    return std::nullopt;
}

int FaultInjector::add(const Fault& fault) {
    // Compiled before the lock and the push, so a bad pattern throws with the list unchanged and
    // no id used.
    std::regex pattern(fault.pathPattern);
    std::lock_guard guard(mutex_);
    entries_.push_back({nextId_, fault, std::move(pattern)});
    return nextId_++;
}

void FaultInjector::remove(int id) {
    std::lock_guard guard(mutex_);
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void FaultInjector::clear() {
    std::lock_guard guard(mutex_);
    entries_.clear();
}

std::optional<TakenFault> FaultInjector::take(const std::string& method, const std::string& path) {
    std::lock_guard guard(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->fault.times == 0) continue;
        if (!it->fault.method.empty() && it->fault.method != method) continue;
        if (!std::regex_match(path, it->pattern)) continue;
        // Copied before the countdown, so the caller's fault outlives the entry. With times = 1
        // the count drops to 0 and the entry goes; -1 is never counted down.
        TakenFault taken{it->id, it->fault};
        if (it->fault.times > 0 && --it->fault.times == 0) entries_.erase(it);
        return taken;
    }
    return std::nullopt;
}

}  // namespace halvane::photoservice
