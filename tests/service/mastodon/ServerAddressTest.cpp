/*
 * Checks how a typed server address is turned into a base URL, or refused with a message for the
 * user. Both tests call ServerAddress::normalize and look at the two sides of its result: a usable
 * address has a url, a refused one has an empty url and a one-line error.
 */
#include "service/mastodon/ServerAddress.h"

#include <gtest/gtest.h>

namespace halvane::mastodon {
namespace {

TEST(ServerAddressTest, NormalisesWhatTheUserTyped) {
    struct Case {
        std::string_view typed, url;
    };
    // Without a scheme https is assumed, even for localhost. Scheme and host are lowercased,
    // surrounding blanks and trailing slashes go, and a port is dropped only when it is the
    // scheme's default: 443 for https, 80 for http. Equal servers thus end up as equal strings.
    const Case cases[] = {
        {"pixelfed.social", "https://pixelfed.social"},
        {"  Pixelfed.Social/ \n", "https://pixelfed.social"},
        {"https://mastodon.social", "https://mastodon.social"},
        {"HTTPS://Mastodon.Social///", "https://mastodon.social"},
        {"https://mastodon.social:443", "https://mastodon.social"},
        {"social.example:8443", "https://social.example:8443"},
        {"xn--bcher-kva.example", "https://xn--bcher-kva.example"},
        {"localhost", "https://localhost"},
        {"http://localhost:3000/", "http://localhost:3000"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://127.0.0.1:80", "http://127.0.0.1"},
        {"[2001:DB8::1]", "https://[2001:db8::1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto address = ServerAddress::normalize(c.typed);
        EXPECT_TRUE(address.usable()) << address.error;
        EXPECT_EQ(address.url, c.url);
    }
}

TEST(ServerAddressTest, RefusesWhatIsNoServerAddressWithOneLineSayingWhy) {
    // says is a fragment looked up in the error, so the wording around it may change freely.
    struct Case {
        std::string_view typed, says;
    };
    const Case cases[] = {
        {"", "Enter your server's address"},
        {"   \t", "Enter your server's address"},
        {"pixel fed.social", "no spaces"},
        {"pixelfed.social\x01", "no spaces"},
        {"ftp://pixelfed.social", "https://"},
        {"javascript://x", "https://"},
        {"http://pixelfed.social", "plain http:// is only for a server on this computer"},
        {"http://127.0.0.999", "plain http://"},
        {"http://localhost.evil.example", "plain http://"},
        {"pixelfed.social/explore", "without a path"},
        {"https://pixelfed.social/@alice", "without a path"},
        {"pixelfed.social?x=1", "without a query"},
        {"pixelfed.social#top", "without a '#' part"},
        {"alice@pixelfed.social", "without a user name"},
        {"@alice@pixelfed.social", "without a user name"},
        {"https://user:pw@pixelfed.social", "without a user name"},
        {"pixelfed..social", "letters a-z"},
        {"pixelfed.social.", "letters a-z"},
        {"-pixelfed.social", "letters a-z"},
        {"bücher.example", "letters a-z"},
        {"pixel_fed.social", "letters a-z"},
        {"https://", "letters a-z"},
        {"[::1", "not a valid host"},
        {"[zz::1]", "letters a-z"},
        {"pixelfed.social:0", "port"},
        {"pixelfed.social:65536", "port"},
        {"pixelfed.social:http", "port"},
        {"pixelfed.social:", "port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto address = ServerAddress::normalize(c.typed);
        EXPECT_FALSE(address.usable());
        // The url has to stay empty on refusal, so that a caller cannot go on with a
        // half-normalised address.
        EXPECT_TRUE(address.url.empty());
        EXPECT_NE(address.error.find(c.says), std::string::npos) << address.error;
        EXPECT_EQ(address.error.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace halvane::mastodon
