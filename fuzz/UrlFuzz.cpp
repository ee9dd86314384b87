// Addresses from outside (next pages, redirects, form actions, the command line's hosts): a base
// and a reference, one a line.
#include "FuzzInput.h"

#include "runtime/net/UrlEncoding.h"
#include "service/v1/InstagramSettings.h"
#include "service/v1/InstagramURLLoader.h"

namespace {

// Moves on by one character after each hit, so overlapping copies count: "aa" is found twice in
// "aaa".
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvane;
    const auto input = fuzz::text(data, size);
    const auto newline = input.find('\n');
    // Without a newline the position is npos, and substr then takes the whole input as the base.
    // Newlines after the first stay in the reference.
    const auto base = input.substr(0, newline);
    const auto reference = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    for (auto url : {base, reference}) {
        const auto origin = URLOrigin::parse(url);
        if (origin) fuzz::require(origin->port > 0 && origin->port <= 65535, "a parsed port is a port");
        (void)isLoopbackURL(url);
        auto settings = InstagramSettings::forBaseURL(url);
        (void)settings.validationError();
        (void)runtime::redactUrl(url);
        // The round trip starts from decoded text because several spellings decode to the same
        // thing: %41 and A both give A, and encoding could bring back only one of them.
        const std::string decoded = runtime::decodePercent(url);
        fuzz::require(runtime::decodePercent(runtime::encodeQueryValue(decoded)) == decoded, "encoding round-trips");
        InstagramURLLoader::Request next;
        next.url = std::string(url);
        next.completeURL = true;
        // Whatever copies of the token redaction leaves must have been in the address already.
        const auto request = InstagramURLLoader::buildHttpRequest(next, "t\x01k&=?#");
        // Percent-encoding writes the token's 0x01 byte as %01, which is why the search is for
        // t%01k and not for the token as passed above.
        fuzz::require(occurrences(runtime::redactUrl(request.url), "t%01k") <= occurrences(url, "t%01k"),
                      "the token is redacted");
    }
    const std::string resolved = runtime::resolveUrl(base, reference);
    if (!resolved.empty()) (void)URLOrigin::parse(resolved);
    return 0;
}
