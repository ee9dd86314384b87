#pragma once

#include <algorithm>
#include <charconv>
#include <string>

#include "photoservice/HttpUtil.h"
#include "photoservice/mastodon/MastodonApi.h"

namespace halvane::photoservice::mastodon {

// A page size: missing or bad gives the default, too large the maximum.
inline int limitOf(const std::string* text, int fallback, int maximum) {
    if (!text || text->empty()) return fallback;
    int value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error == std::errc::result_out_of_range) return maximum;
    if (error != std::errc() || end != text->data() + text->size() || value <= 0) return fallback;
    return std::min(value, maximum);
}

inline bool truthy(const std::string* text) { return text && (*text == "true" || *text == "1"); }

inline std::string lowerAscii(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// One request to the API, as its routes see it.
struct MastodonApi::Call {
    const httplib::Request& request;
    httplib::Response& response;
    QueryPairs query;
    QueryPairs form;  // form fields, or the top level of a JSON body
    std::vector<std::string> segments;  // after /api
    std::string token;
    std::optional<std::int64_t> viewer;
    std::unique_ptr<Entities> entities;
    std::vector<std::string> links;
    int status = 200;

    const std::string* param(std::string_view key) const {
        if (auto* value = findValue(form, key)) return value;
        return findValue(query, key);
    }
    std::vector<std::string> params(const std::string& key) const {
        std::vector<std::string> values;
        for (const auto* pairs : {&form, &query})
            for (const auto& [k, v] : *pairs)
                if (k == key || k == key + "[]") values.push_back(v);
        return values;
    }
    bool is(const char* method) const { return request.method == method; }
};

struct MastodonApi::Paging {
    int limit = 20;
    std::int64_t below = INT64_MAX;  // ords under this
    std::int64_t above = 0;          // ords over this
    bool ascending = false;          // min_id: the entries just above it
};

}  // namespace halvane::photoservice::mastodon
