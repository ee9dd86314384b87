// Addresses from outside (next pages, redirects, form actions, the command line's hosts): a base
// and a reference, one a line.
#include "FuzzInput.h"

#include "runtime/UrlEncoding.h"
#include "service/InstagramSettings.h"
#include "service/InstagramURLLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvane;
    const auto input = fuzz::text(data, size);
    const auto newline = input.find('\n');
    const auto base = input.substr(0, newline);
    const auto reference = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    for (auto url : {base, reference}) {
        const auto origin = URLOrigin::parse(url);
        if (origin) fuzz::require(origin->port > 0 && origin->port <= 65535, "a parsed port is a port");
        (void)isLoopbackURL(url);
        auto settings = InstagramSettings::forBaseURL(url);
        (void)settings.validationError();
        (void)runtime::redactUrl(url);
        const std::string decoded = runtime::decodePercent(url);
        fuzz::require(runtime::decodePercent(runtime::encodeQueryValue(decoded)) == decoded, "encoding round-trips");
        InstagramURLLoader::Request next;
        next.url = std::string(url);
        next.completeURL = true;
        // A token of bytes the address does not hold, so finding them after redaction is a leak.
        const std::string token = "t\x01k&=?#";
        const auto request = InstagramURLLoader::buildHttpRequest(next, token);
        if (url.find("t\x01k") == std::string_view::npos && request.url.find("t%01k") != std::string::npos)
            fuzz::require(runtime::redactUrl(request.url).find("t%01k") == std::string::npos, "the token is redacted");
    }
    const std::string resolved = runtime::resolveUrl(base, reference);
    if (!resolved.empty()) (void)URLOrigin::parse(resolved);
    return 0;
}
