#include "service/mastodon/PageRepeatGuard.h"

#include <sodium.h>

namespace halvane::mastodon {
namespace {

// A digest rather than the ids: a follow list of thousands stays a few bytes a page.
std::string digest(const std::vector<std::string>& ids) {
    // Hashing works without it; it only picks the fastest code for this processor.
    [[maybe_unused]] const int ready = sodium_init();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 16);
    for (const auto& id : ids) {
        // The length first, so ["ab", "c"] and ["a", "bc"] differ.
        const auto size = static_cast<unsigned long long>(id.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size), sizeof size);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(id.data()), id.size());
    }
    std::string out(16, '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.data()), out.size());
    return out;
}

}  // namespace

bool PageRepeatGuard::repeats(std::string_view url, const std::vector<std::string>& entryIDs) {
    bool seen = !urls_.emplace(url).second;
    if (!entryIDs.empty()) seen = !pages_.emplace(digest(entryIDs)).second || seen;
    return seen;
}

void PageRepeatGuard::reset() {
    urls_.clear();
    pages_.clear();
}

}  // namespace halvane::mastodon
