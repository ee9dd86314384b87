#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvane::photoservice::mastodon {

std::uint64_t mix64(std::uint64_t value);

// Compares ids as the servers order them: by length, then as text.
bool idLess(const std::string& a, const std::string& b);
// Digits only, no leading zero; anything else is no id.
bool isIdText(const std::string& text);

// Status ids grow with the order in which entries reached the service, through several lengths:
// the newest entries of the seeded data set cross from 15 to 16 digits. Jitter between neighbours
// keeps them unguessable. `seededEntries` fixes the curve for the life of the data.
class StatusIds {
public:
    StatusIds(std::int64_t seededEntries, std::uint64_t salt);
    std::string idOf(std::int64_t ord) const;
    // The entries with an id below `id` are those with ord < firstAtOrAbove(id).
    std::int64_t firstAtOrAbove(const std::string& id) const;
    // The entries with an id above `id` are those with ord > lastAtOrBelow(id).
    std::int64_t lastAtOrBelow(const std::string& id) const { return firstAtOrAbove(successor(id)) - 1; }
    std::optional<std::int64_t> ordOf(const std::string& id) const;

private:
    static std::string successor(const std::string& id);
    std::uint64_t base(std::int64_t ord) const;
    std::uint64_t value(std::int64_t ord) const;
    double slope_;
    std::int64_t capOrd_;
    std::uint64_t salt_;
};

// Follow ids, for paging the follow lists: they grow with the follow's row, from two digits on.
std::string followIdOf(std::int64_t seq, std::uint64_t salt);
std::int64_t followFirstAtOrAbove(const std::string& id, std::uint64_t salt);

// Account ids: old accounts have short ids, newer ones 18 digits, as on a server that has run for years.
class AccountIds {
public:
    void build(const std::vector<std::int64_t>& users, std::uint64_t salt);
    std::string idOf(std::int64_t user) const;
    std::optional<std::int64_t> userOf(const std::string& id) const;

private:
    std::map<std::int64_t, std::string> ids_;
    std::map<std::string, std::int64_t> users_;
};

std::string attachmentIdOf(std::int64_t seq, int index, std::uint64_t salt);

std::string isoTime(std::int64_t seconds, int millis = 0);

}  // namespace halvane::photoservice::mastodon
