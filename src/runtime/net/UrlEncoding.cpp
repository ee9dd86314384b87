/*
 * Turns text into percent-encoded address parts and back, builds query strings, masks secret
 * values and resolves relative addresses. The encoders share percentEncode, so a path segment and
 * a query value come out alike. QueryBuilder::add encodes both sides and hands them to addRaw,
 * which joins them to the address.
 */
#include "runtime/net/UrlEncoding.h"

#include <array>
#include <cctype>

namespace halvane::runtime {
namespace {

// By ASCII class: std::isalnum follows the locale, and a single-byte one takes bytes of UTF-8 letters
// for letters.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Works on bytes, so a two-byte UTF-8 letter becomes two escapes: é (C3 A9) gives %C3%A9. A space
// gives %20, not '+'.
std::string percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, because a negative char would make c >> 4 a negative index.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower takes EOF or unsigned char values, so bytes from 0x80 up need the cast
        // where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

constexpr std::array<std::string_view, 4> SECRET_KEYS = {"access_token", "client_secret", "password", "admin_key"};

}  // namespace

std::string encodePathSegment(std::string_view text) { return percentEncode(text); }

std::string encodeQueryValue(std::string_view text) { return percentEncode(text); }

std::string encodeForm(const HttpFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        // The first field leaves at least '=' in out, so even an empty key and value are followed
        // by '&'.
        if (!out.empty()) out += '&';
        out += percentEncode(key);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

// An escape that is cut short or has no hex digits stays as text: "100%" and "%zz" come back
// unchanged.
std::string decodePercent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                // Passes over the '+' rule below, so an encoded plus survives: "a%2Bb+c" becomes
                // "a+b c" when plusIsSpace is set.
                continue;
            }
        }
        out += (c == '+' && plusIsSpace) ? ' ' : c;
    }
    return out;
}

// "x" gets '?', "x?a=1" gets '&', and "x?" or "x?a=1&" get nothing. back() is only reached once a
// '?' was found, so url_ is not empty there.
void QueryBuilder::separator() {
    if (url_.find('?') == std::string::npos) {
        url_ += '?';
    } else if (url_.back() != '?' && url_.back() != '&') {
        url_ += '&';
    }
}

QueryBuilder& QueryBuilder::add(std::string_view key, std::string_view value) {
    return addRaw(encodeQueryValue(key), encodeQueryValue(value));
}

QueryBuilder& QueryBuilder::addRaw(std::string_view key, std::string_view encodedValue) {
    separator();
    url_ += key;
    url_ += '=';
    url_ += encodedValue;
    return *this;
}

std::string redactUrl(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    std::size_t i = 0;
    while (i < url.size()) {
        // A key starts after '?', '&' or '#'; everything else is copied as it is.
        char c = url[i];
        out += c;
        ++i;
        if (c != '?' && c != '&' && c != '#') continue;
        auto equals = url.find('=', i);
        if (equals == std::string_view::npos) continue;
        auto key = url.substr(i, equals - i);
        // The '=' found may belong to a later key. In "?flag&password=x" the text after '?' reads
        // "flag&password", so it is passed over and the loop tries again at '&'.
        if (key.find_first_of("&#?") != std::string_view::npos) continue;
        bool secret = false;
        for (auto name : SECRET_KEYS) secret = secret || equalsIgnoringCase(key, name);
        if (!secret) continue;
        out += key;
        out += "=[redacted]";
        // Stops on the delimiter, not after it, so the loop copies it and checks the key that
        // follows.
        i = url.find_first_of("&#", equals + 1);
        if (i == std::string_view::npos) i = url.size();
    }
    return out;
}

}  // namespace halvane::runtime

#include <curl/curl.h>

namespace halvane::runtime {

// Setting a URL on a handle that already holds one makes libcurl resolve it against the first. If
// that fails, the reference is tried alone, which lets an absolute one through when the base is
// unusable.
std::string resolveUrl(std::string_view base, std::string_view reference) {
    CURLU* url = curl_url();
    std::string result;
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
    if (curl_url_set(url, CURLUPART_URL, std::string(base).c_str(), flags) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, std::string(reference).c_str(), flags) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) result = text;
        curl_free(text);
    } else if (curl_url_set(url, CURLUPART_URL, std::string(reference).c_str(), flags) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) result = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return result;
}

}  // namespace halvane::runtime
