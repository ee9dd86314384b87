#pragma once

#include "tests/photoservice/ServiceTestSupport.h"

#include <map>
#include <regex>

namespace halvane::photoservice::test {

inline Options mastodonOptions(Dialect dialect = Dialect::Mastodon) {
    auto options = smallServiceOptions();
    options.dialect = dialect;
    options.mastodon.homeFeedRebuildMs = 300;
    return options;
}

// Ids as the servers order them: by length, then as text.
inline bool idLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// A client of the Mastodon-compatible API: the token in the Authorization header, JSON asked for.
class MastodonClient {
public:
    explicit MastodonClient(const PhotoService& service) : service_(service) {}

    Answer get(const std::string& path, const std::string& token) { return toAnswer(raw().Get(path, headers(token))); }
    Answer post(const std::string& path, const std::string& token, const std::string& form = {}) {
        return toAnswer(raw().Post(path, headers(token), form, "application/x-www-form-urlencoded"));
    }
    // Follows an absolute address from a Link header.
    Answer follow(const std::string& url, const std::string& token) { return get(pathOf(url, service_), token); }

    httplib::Client& raw() {
        if (!client_ || url_ != service_.baseUrl()) {
            url_ = service_.baseUrl();
            client_ = std::make_unique<httplib::Client>(url_);
            client_->set_read_timeout(10);
            client_->set_url_encode(false);
        }
        return *client_;
    }

private:
    static httplib::Headers headers(const std::string& token) {
        httplib::Headers list{{"Accept", "application/json"}};
        if (!token.empty()) list.emplace("Authorization", "Bearer " + token);
        return list;
    }
    const PhotoService& service_;
    std::string url_;
    std::unique_ptr<httplib::Client> client_;
};

// rel → address, from an answer's Link header.
inline std::map<std::string, std::string> linksOf(const Answer& answer) {
    std::map<std::string, std::string> links;
    auto found = answer.headers.find("Link");
    if (found == answer.headers.end()) return links;
    static const std::regex part("<([^>]*)>; rel=\"([a-z]+)\"");
    for (std::sregex_iterator it(found->second.begin(), found->second.end(), part), end; it != end; ++it)
        links[(*it)[2]] = (*it)[1];
    return links;
}

inline std::string header(const Answer& answer, const std::string& name) {
    auto found = answer.headers.find(name);
    return found == answer.headers.end() ? std::string() : found->second;
}

// The fixture's field from the service's list of tricky cases.
inline std::string fixture(const PhotoService& service, const std::string& name, const char* field = "status_id") {
    return service.mastodonState()["fixtures"][name].value(field, std::string());
}

}  // namespace halvane::photoservice::test
