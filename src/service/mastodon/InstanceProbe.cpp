#include "service/mastodon/InstanceProbe.h"

#include "runtime/net/HttpRequest.h"

#include <nlohmann/json.hpp>

namespace halvane::mastodon {
namespace {

// The host (and port) as the user knows it, without the scheme.
std::string shown(const std::string& origin) {
    const auto separator = origin.find("://");
    return separator == std::string::npos ? origin : origin.substr(separator + 3);
}

bool isText(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

}  // namespace

InstanceProbe::InstanceProbe(runtime::HttpClient& http, std::chrono::milliseconds deadline)
    : http_(http), deadline_(deadline) {}

void InstanceProbe::probe(const std::string& origin, std::function<void(const Result&)> onResult) {
    auto request = runtime::HttpRequest::get(origin + "/api/v1/instance");
    request.headers.emplace_back("Accept", "application/json");
    request.followRedirects = false;
    request.deadline = deadline_;
    request.decodeJson = true;
    transfer_ = http_.start(std::move(request), [origin, onResult = std::move(onResult)](runtime::HttpResponse& answer) {
        onResult(read(origin, answer));
    });
}

InstanceProbe::Result InstanceProbe::read(const std::string& origin, const runtime::HttpResponse& answer) {
    const std::string host = shown(origin);
    // No answer at all, or a server (or its proxy) that is down.
    if (!answer.error.empty() || answer.status == 0 || answer.status >= 500)
        return {Outcome::Unreachable, "Cannot reach " + host + ". Check the address and your connection."};
    // Both servers name themselves in their instance record ("uri"; the newer record says "domain")
    // and give their version.
    const auto* record = answer.json.get();
    if (answer.status == 200 && record && record->is_object() && (isText(*record, "uri") || isText(*record, "domain")) &&
        isText(*record, "version"))
        return {Outcome::Server, ""};
    return {Outcome::NotAServer, host + " is not a Pixelfed or Mastodon server."};
}

}  // namespace halvane::mastodon
