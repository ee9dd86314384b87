#pragma once

#include "photoservice/PhotoService.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace halvane::photoservice::test {

// A seed small enough to start in milliseconds, with a follow list longer than one page.
inline Options smallServiceOptions() {
    Options options;
    options.seed = 7;
    options.seedSize.followedAccounts = 60;
    options.seedSize.otherAccounts = 30;
    options.seedSize.posts = 500;
    options.seedSize.ownPosts = 6;
    options.adminKey = "test-admin-key";
    return options;
}

struct Answer {
    int status = 0;
    nlohmann::json body;
    std::string raw;
    httplib::Headers headers;
};

inline Answer toAnswer(const httplib::Result& result) {
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.raw = result->body;
    answer.headers = result->headers;
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

// A client of one service; connects on first use, so a fixture may hold it before the service starts.
class ServiceClient {
public:
    explicit ServiceClient(const PhotoService& service) : service_(service) {}
    Answer get(const std::string& path) { return toAnswer(raw().Get(path)); }
    Answer post(const std::string& path, const httplib::Params& form) { return toAnswer(raw().Post(path, form)); }
    Answer del(const std::string& path) { return toAnswer(raw().Delete(path)); }
    httplib::Client& raw() {
        if (!client_ || url_ != service_.baseUrl()) {
            url_ = service_.baseUrl();
            client_ = std::make_unique<httplib::Client>(url_);
            client_->set_read_timeout(10);
            client_->set_url_encode(false);  // tests write the exact target they mean
        }
        return *client_;
    }

private:
    const PhotoService& service_;
    std::string url_;
    std::unique_ptr<httplib::Client> client_;
};

// The path part of an absolute address on the service.
inline std::string pathOf(const std::string& url, const PhotoService& service) {
    auto base = service.baseUrl();
    return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
}

}  // namespace halvane::photoservice::test
