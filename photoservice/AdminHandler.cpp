/*
 * Answers the test controls under /admin/, which steer a running service: its stored data, faults,
 * request log, image overrides, clock and rate limit. The admin key is checked before anything
 * else, the hand-over to the Mastodon part included. Parameters are then gathered from form and
 * query, and a chain of path and method tests runs until one matches and returns. Exceptions
 * thrown inside the chain become a 400 with their message. A request that matches nothing, such as
 * a known path with the wrong method, ends in the 404 at the bottom.
 */
#include "photoservice/HttpUtil.h"
#include "photoservice/ServiceImpl.h"
#include "photoservice/mastodon/MastodonApi.h"
#include "runtime/net/BoundedJson.h"

#include <sodium.h>

namespace halvane::photoservice {

using nlohmann::json;

namespace {
// The form wins over the query, even when its value is empty. A missing key gives an empty string,
// so callers cannot tell it from a key sent without a value.
std::string param(const QueryPairs& form, const QueryPairs& query, std::string_view key) {
    if (auto* value = findValue(form, key)) return *value;
    if (auto* value = findValue(query, key)) return *value;
    return {};
}

bool keyMatches(const std::string& given, const std::string& expected) {
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // sides. Its time does not depend on where the bytes differ.
    return given.size() == expected.size() && sodium_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// The parser reports failure with a discarded value; turning that into an exception lets
// handleAdmin answer 400 in the one place where it catches.
json parseRequestJson(const std::string& body) {
    json value = runtime::parseBoundedJson(body);
    if (value.is_discarded()) throw std::invalid_argument("the body is no JSON, or nests too deep");
    return value;
}

// Missing fields take the defaults given here. A field of the wrong type, or a body that is not an
// object, makes value() throw, which handleAdmin answers with 400.
Fault faultFromJson(const json& body) {
    Fault fault;
    fault.pathPattern = body.value("path", std::string(".*"));
    fault.method = body.value("method", std::string());
    auto kind = faultKindFromName(body.value("kind", std::string("latency")));
    if (!kind) throw std::invalid_argument("kind must be latency, error, drop, truncate, html, stall, extra, trickle, body or hostile-image");
    fault.kind = *kind;
    fault.latencyMs = body.value("latency_ms", 0);
    // The default depends on the kind, so the kind has to be read first: html and body answer 200
    // unless told otherwise, the others 500.
    fault.status = body.value("status", fault.kind == FaultKind::HtmlBody || fault.kind == FaultKind::FixedBody ? 200 : 500);
    if (body.contains("meta")) fault.meta = body["meta"];
    fault.times = body.value("times", -1);
    fault.held = body.value("held", false);
    if (body.contains("records")) fault.records = body["records"];
    fault.intervalMs = body.value("interval_ms", 2000);
    fault.body = body.value("body", std::string());
    // Covers only the status: 100 and 599 pass, 99 and 600 are refused.
    if (fault.status < 100 || fault.status > 599) throw std::invalid_argument("status must be 100–599");
    return fault;
}
}  // namespace

// A steady clock has no calendar time, so times are given as microseconds since origin: a request
// that began 1.5 ms after it has a start_us of 1500.
json requestRecordJson(const RequestRecord& record, std::chrono::steady_clock::time_point origin) {
    auto micros = [&](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(t - origin).count();
    };
    auto pairs = [](const QueryPairs& list) {
        json out = json::array();
        // A list of [key, value] arrays keeps the order and any repeated keys, both of which an
        // object could lose.
        for (const auto& [key, value] : list) out.push_back(json::array({key, value}));
        return out;
    };
    json out = {{"method", record.method}, {"path", record.path}, {"query", pairs(record.query)},
                {"form", pairs(record.form)}, {"status", record.status}, {"start_us", micros(record.start)}};
    // A request still being answered has no end yet and gets null, so a reader must not expect a
    // number here.
    out["end_us"] = record.finished ? json(micros(record.end)) : json(nullptr);
    return out;
}

void handleAdmin(PhotoService::Impl& service, const httplib::Request& request, httplib::Response& response) {
    auto& context = service.context;
    if (!keyMatches(request.get_header_value("X-Admin-Key"), context.adminKey))
        return sendJson(response, 401, {{"error", "a valid X-Admin-Key header is required"}});
    auto query = parseQuery(queryOf(request));
    // Other bodies, such as a fault's JSON or image bytes, are not read as parameters.
    auto form = isFormBody(request) ? parseQuery(request.body) : QueryPairs{};
    auto get = [&](std::string_view key) { return param(form, query, key); };
    const auto& path = request.path;
    bool post = request.method == "POST";

    // Matches only at the start of the path. Without a Mastodon part these paths go on to the 404.
    // The call is outside the try, so the catch below does not cover it.
    if (service.mastodon && path.rfind("/admin/mastodon/", 0) == 0) return service.mastodon->admin(request, response);

    try {
        if (path == "/admin/state" && request.method == "GET") {
            const auto& info = context.seedInfo;
            json state = {{"base_url", context.baseUrl},
                          {"demo_user_id", info.demoUserId},
                          {"demo_user_name", info.demoUserName},
                          {"now", context.now()},
                          {"seed_info", json::parse(seedInfoToJson(info))}};
            if (service.mastodon) state["mastodon"] = service.mastodon->state();
            return sendJson(response, 200, state);
        }
        if (path == "/admin/tokens" && post)
            return sendJson(response, 200, {{"access_token", service.issueToken(get("user_id"))}});
        if (path == "/admin/tokens/revoke" && post)
            return sendJson(response, 200, {{"revoked", context.store->revokeToken(hashHex(get("token")))}});
        // Posts the media and answers with the record the API would give for it. The status id is
        // added only when the Mastodon part is there.
        if (path == "/admin/media" && post) {
            std::optional<std::int64_t> createdTime;
            if (auto text = get("created_time"); !text.empty()) {
                // parseId takes no sign, so "-5" is answered with 400. A missing created_time
                // leaves the optional empty.
                createdTime = parseId(text);
                if (!createdTime) return sendJson(response, 400, {{"error", "created_time must be whole seconds"}});
            }
            auto id = service.postMedia(get("user_id"), get("caption"), get("type") == "video", createdTime);
            auto num = parseMediaNum(id);
            auto row = context.store->media(*num);
            ApiHandler::UserCache users;
            json answer = {{"id", id}, {"data", service.api->mediaJson(*row, context.demoUserId, 150, users)}};
            if (service.mastodon) answer["status_id"] = service.mastodon->statusIdOfMedia(row->seq);
            return sendJson(response, 200, answer);
        }
        if (path == "/admin/media/delete" && post)
            return sendJson(response, 200, {{"deleted", service.deleteMedia(get("media_id"))}});
        if (path == "/admin/relationships" && post) {
            auto action = get("action");
            auto follower = get("follower_id"), followee = get("followee_id");
            if (action == "follow") {
                service.follow(follower, followee);
            } else if (action == "unfollow") {
                service.unfollow(follower, followee);
            } else if (action == "accept") {
                service.acceptFollowRequest(follower, followee);
            } else {
                return sendJson(response, 400, {{"error", "action must be follow, unfollow or accept"}});
            }
            // An id that is missing or not a number is read as the demo user. The status is looked
            // up after the change, in the direction from follower to followee.
            auto from = parseId(follower).value_or(context.demoUserId);
            auto to = parseId(followee).value_or(context.demoUserId);
            return sendJson(response, 200, {{"outgoing_status", context.store->outgoingStatus(from, to)}});
        }
        if (path == "/admin/requests" && request.method == "GET") {
            auto records = context.log.records();
            json list = json::array();
            // The first record starts at 0 and the others are measured from it. With an empty log
            // the current time only fills the variable, as the loop has nothing to convert.
            auto origin = records.empty() ? std::chrono::steady_clock::now() : records.front().start;
            for (const auto& record : records) list.push_back(requestRecordJson(record, origin));
            return sendJson(response, 200, {{"requests", list}});
        }
        if (path == "/admin/requests/clear" && post) {
            context.log.clear();
            return sendJson(response, 200, {{"cleared", true}});
        }
        if (path == "/admin/requests/concurrency" && request.method == "GET")
            return sendJson(response, 200, {{"max", maxConcurrency(context.log.records(), get("pattern"))}});
        if (path == "/admin/faults" && post)
            return sendJson(response, 200, {{"id", context.faults.add(faultFromJson(parseRequestJson(request.body)))}});
        if (path == "/admin/faults/remove" && post) {
            // A missing or unreadable id becomes 0, while the injector's ids start at 1. The
            // answer is the same whether or not a fault was found.
            context.faults.remove(static_cast<int>(parseId(get("id")).value_or(0)));
            return sendJson(response, 200, {{"removed", true}});
        }
        if (path == "/admin/faults/release" && post) {
            context.releaseFault(static_cast<int>(parseId(get("id")).value_or(0)));
            return sendJson(response, 200, {{"released", true}});
        }
        if (path == "/admin/faults/clear" && post) {
            context.faults.clear();
            return sendJson(response, 200, {{"cleared", true}});
        }
        if (path == "/admin/images" && post) {
            ImageOverride answer;
            auto status = query.empty() ? std::nullopt : parseId(get("status"));
            answer.status = static_cast<int>(status.value_or(200));
            answer.contentType = get("content_type").empty() ? "image/jpeg" : get("content_type");
            // The body is kept byte for byte as the image, which is why the path, status and
            // content type travel in the query.
            answer.body = request.body;
            auto target = get("path");
            if (target.rfind("/media/", 0) != 0)
                return sendJson(response, 400, {{"error", "path must start with /media/"}});
            service.media->setOverride(target, answer);
            return sendJson(response, 200, {{"path", target}});
        }
        if (path == "/admin/images/clear" && post) {
            service.media->clearOverrides();
            return sendJson(response, 200, {{"cleared", true}});
        }
        if (path == "/admin/clock" && post) {
            auto text = get("offset_seconds");
            // parseId takes no sign, so the minus is taken off first and put back below: "-90" is
            // read as 90 and stored as -90, while "--5" leaves "-5" and is refused. The parsed
            // number is never negative, so negating it cannot overflow.
            bool negative = !text.empty() && text[0] == '-';
            auto value = parseId(negative ? text.substr(1) : text);
            if (!value) return sendJson(response, 400, {{"error", "offset_seconds must be a whole number"}});
            context.clockOffset = negative ? -*value : *value;
            return sendJson(response, 200, {{"now", context.now()}});
        }
        if (path == "/admin/rate-limit" && post) {
            // A limit that is missing or not a number is set as 0. The answer reads the value back
            // from the context.
            context.setRateLimit(static_cast<int>(parseId(get("limit")).value_or(0)));
            return sendJson(response, 200, {{"limit", context.rateLimit()}});
        }
    } catch (const std::exception& error) {
        return sendJson(response, 400, {{"error", error.what()}});
    }
    sendJson(response, 404, {{"error", "no such test control"}});
}

}  // namespace halvane::photoservice
