/*
 * Every id here is computed from a row number or user id and a salt. Numbers with jitter added
 * (status and follow ids) keep growing with the row number, so a binary search over the same
 * formula turns an id back into a position, with no table. Account ids don't grow that way, so
 * build fills two maps, one for each direction. Changing a constant or a salt changes the ids
 * already handed out.
 */
#include "photoservice/mastodon/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace halvane::photoservice::mastodon {

namespace {
constexpr double kLowestDigits = 4.5;
constexpr double kSeededNewestDigits = 15.0;  // crossed 30 entries before the newest seeded one
constexpr double kCurveEndDigits = 18.6;      // then the ids grow linearly
constexpr std::uint64_t kLinearStep = 1'000'000;

// The id's value, or the largest value for a number longer than any id.
unsigned __int128 parseValue(const std::string& id) {
    // Thirty digits fit in 128 bits. Longer input saturates instead of wrapping, so it sorts above
    // every id. Characters aren't checked here, so callers pass digits only.
    if (id.size() > 30) return ~static_cast<unsigned __int128>(0);
    unsigned __int128 value = 0;
    for (char c : id) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}
}  // namespace

// This is the SplitMix64 step. It relies on unsigned wraparound and gives the same output for the
// same input, which keeps the ids stable between runs.
std::uint64_t mix64(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool idLess(const std::string& a, const std::string& b) {
    // Length decides first because ids have no leading zero: "9" comes before "10", which a plain
    // text comparison would reverse.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool isIdText(const std::string& text) {
    if (text.empty() || text.size() > 30 || text[0] == '0') return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

StatusIds::StatusIds(std::int64_t seededEntries, std::uint64_t salt) : salt_(salt) {
    // Counting at least 200 entries keeps the divisor positive. With 1030 entries the anchor is
    // 1000 and the slope 0.0105, so base(1000) is about 10^15 and the linear part starts after ord
    // 1342.
    auto anchor = static_cast<double>(std::max<std::int64_t>(seededEntries, 200) - 30);
    slope_ = (kSeededNewestDigits - kLowestDigits) / anchor;
    capOrd_ = static_cast<std::int64_t>((kCurveEndDigits - kLowestDigits) / slope_);
}

std::uint64_t StatusIds::base(std::int64_t ord) const {
    if (ord <= capOrd_)
        return static_cast<std::uint64_t>(std::floor(std::pow(10.0, kLowestDigits + static_cast<double>(ord) * slope_)));
    // The recursion is one level deep, since capOrd_ itself takes the branch above.
    return base(capOrd_) + static_cast<std::uint64_t>(ord - capOrd_) * kLinearStep;
}

std::uint64_t StatusIds::value(std::int64_t ord) const {
    auto low = base(ord);
    auto gap = base(ord + 1) - low;
    // The jitter stays below half the gap, so a value never reaches the next entry's base. This
    // strict growth is what the binary search in firstAtOrAbove needs.
    return low + (gap >= 4 ? mix64(static_cast<std::uint64_t>(ord) ^ salt_) % (gap / 2) : 0);
}

std::string StatusIds::idOf(std::int64_t ord) const { return std::to_string(value(ord)); }

std::int64_t StatusIds::firstAtOrAbove(const std::string& id) const {
    auto target = parseValue(id);
    std::int64_t low = 1, high = std::int64_t(1) << 40;  // value(high) is beyond every id
    while (low < high) {
        auto middle = low + (high - low) / 2;
        if (value(middle) >= target) high = middle;
        else low = middle + 1;
    }
    return low;
}

std::optional<std::int64_t> StatusIds::ordOf(const std::string& id) const {
    if (!isIdText(id)) return std::nullopt;
    auto ord = firstAtOrAbove(id);
    // The search also lands on an entry for ids that lie between two entries, so only an exact
    // match counts.
    if (idOf(ord) != id) return std::nullopt;
    return ord;
}

// Adds one in decimal on the text itself: "199" becomes "200", and "999" becomes "1000" through
// the last return.
std::string StatusIds::successor(const std::string& id) {
    std::string next = id;
    for (auto i = next.size(); i-- > 0;) {
        if (next[i] != '9') {
            ++next[i];
            return next;
        }
        next[i] = '0';
    }
    return "1" + next;
}

namespace {
std::uint64_t followValue(std::int64_t seq, std::uint64_t salt) {
    auto s = static_cast<std::uint64_t>(seq);
    // The jitter is at most 51s², less than the step of 51s² + 51s + 17 to the next cube, so
    // values strictly grow. The first lies between 17 and 68.
    return 17 * s * s * s + mix64(s ^ salt) % (51 * s * s + 1);
}
}  // namespace

std::string followIdOf(std::int64_t seq, std::uint64_t salt) { return std::to_string(followValue(seq, salt)); }

std::int64_t followFirstAtOrAbove(const std::string& id, std::uint64_t salt) {
    auto target = parseValue(id);
    // At 900,000 the cubic still fits in 64 bits; a much larger bound would overflow and break the
    // order.
    std::int64_t low = 1, high = 900'000;
    while (low < high) {
        auto middle = low + (high - low) / 2;
        if (followValue(middle, salt) >= target) high = middle;
        else low = middle + 1;
    }
    return low;
}

void AccountIds::build(const std::vector<std::int64_t>& users, std::uint64_t salt) {
    ids_.clear();
    users_.clear();
    auto sorted = users;
    // Sorting makes the outcome of collisions independent of the input order, and a user added
    // with a higher number leaves earlier ids alone. Each user should appear once, as a repeat
    // would take a second id.
    std::sort(sorted.begin(), sorted.end());
    for (auto user : sorted) {
        // The hash, not the account's age, picks the kind: about one in four gets a number from 1
        // to 99,999, the others 18 digits. A taken number moves up to the next free one.
        auto bits = mix64(static_cast<std::uint64_t>(user) ^ salt);
        std::uint64_t value = bits % 4 == 0 ? 1 + (bits >> 8) % 99'999
                                            : 100'000'000'000'000'000ull + (bits >> 4) % 899'999'999'999'999'999ull;
        while (users_.contains(std::to_string(value))) ++value;
        auto text = std::to_string(value);
        ids_[user] = text;
        users_[text] = user;
    }
}

std::string AccountIds::idOf(std::int64_t user) const {
    auto found = ids_.find(user);
    return found == ids_.end() ? std::string() : found->second;
}

std::optional<std::int64_t> AccountIds::userOf(const std::string& id) const {
    auto found = users_.find(id);
    if (found == users_.end()) return std::nullopt;
    return found->second;
}

std::string attachmentIdOf(std::int64_t seq, int index, std::uint64_t salt) {
    // Multiplying by 8 leaves room for indexes 0 to 7; index 8 would equal index 0 of the next
    // seq.
    auto bits = mix64(static_cast<std::uint64_t>(seq) * 8 + static_cast<std::uint64_t>(index) + salt);
    return std::to_string(100'000'000'000'000'000ull + bits % 899'999'999'999'999'999ull);
}

std::string isoTime(std::int64_t seconds, int millis) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char buffer[96];
    // The milliseconds are printed as given, so they must be within 0 to 999. Zero seconds gives
    // 1970-01-01T00:00:00.000Z.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return buffer;
}

}  // namespace halvane::photoservice::mastodon
