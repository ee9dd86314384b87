/*
 * Fills a store with an invented social network: a demo user, accounts with fixed roles, random
 * accounts, relationships, posts, likes and comments. Everything random comes from one seeded
 * generator, so an added, removed or moved draw changes what follows for the same seed. Accounts
 * come first, then relationships, then posts, because each stage picks from lists that the account
 * stage filled. Along the way a SeedInfo collects the ids and names of the special cases; it is
 * saved as JSON next to the data and returned to the caller.
 */
#include "photoservice/Seeder.h"
#include "runtime/net/BoundedJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace halvane::photoservice {

namespace {

// splitmix64: small, fast and the same on every platform (std distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // The state advances by a fixed odd step and the shifts and multiplications scramble a copy of
    // it. The arithmetic is unsigned, so overflow wraps modulo 2^64 as intended.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A value from 0 to n - 1. For n of zero or less it gives 0 and makes no draw.
    std::int64_t below(std::int64_t n) { return n <= 0 ? 0 : static_cast<std::int64_t>(next() % std::uint64_t(n)); }
    // Both ends are included: between(4, 10) is 4 + below(7). A high below low gives low.
    std::int64_t between(std::int64_t low, std::int64_t high) { return low + below(high - low + 1); }
    // Keeps the top 53 bits, which a double holds exactly, and divides by 2^53. The result is at
    // least 0 and below 1, so chance(0) is always false and chance(1) always true.
    bool chance(double p) { return static_cast<double>(next() >> 11) / 9007199254740992.0 < p; }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        // The list must not be empty, as below(0) gives 0 and there would be no item at that
        // index. The result refers into the list, so it is valid only as long as the list is
        // unchanged.
        return items[static_cast<std::size_t>(below(static_cast<std::int64_t>(items.size())))];
    }

private:
    std::uint64_t state_;
};

const std::vector<std::string> kFirstNames = {
    "anna", "ben", "clara", "david", "emil", "fatima", "greta", "hugo", "ines", "jonas", "kira", "leo",
    "maya", "noah", "olga", "pablo", "quinn", "rosa", "sven", "tara", "umar", "vera", "wim", "xenia",
    "yusuf", "zara", "amir", "bea", "carlos", "dina", "elif", "finn", "gina", "hana", "ivan", "julia"};
const std::vector<std::string> kLastNames = {
    "berg", "costa", "dubois", "eriksen", "fischer", "garcia", "hansen", "ito", "jansen", "kowalski",
    "lopez", "moreau", "nilsson", "okafor", "petrov", "quist", "rossi", "schmidt", "tanaka", "urban",
    "vogel", "weber", "yilmaz", "zimmer", "novak", "silva", "meyer", "larsen"};
const std::vector<std::string> kBios = {
    "", "Photographer. Coffee first.", "Travelling the world one picture at a time ✈️",
    "Dog person 🐕\nBerlin → Lisbon", "Food, friends & film cameras", "Ich fotografiere, was mir gefällt.",
    "Amateur astronomer 🌌", "Designer by day, baker by night 🥐", "Mountains > beaches",
    "Städte, Licht und Schatten.\nAnalog & digital.", "Je suis photographe à Lyon 📷", "写真が好きです"};
const std::vector<std::string> kSentences = {
    "Golden hour never gets old", "What a morning!", "Back home after three weeks on the road",
    "Can't believe this view", "Sunday brunch with the best people", "Rain all day, but look at those colours",
    "Mein Lieblingsplatz in der Stadt", "Endlich wieder am Meer", "Quelle belle journée à la plage",
    "Un café et c'est parti", "¡Qué bonito atardecer!", "Domingo de mercado", "今日はいい天気",
    "Прекрасный вечер", "Nothing beats fresh bread", "Tried a new recipe tonight", "Found this little street",
    "First snow of the year", "Late night in the studio", "Weekend plans: none. Perfect.",
    "Testing the new lens", "Throwback to last summer", "Tiny flowers everywhere", "The city from above"};
const std::vector<std::string> kComments = {
    "Wow! 😍", "Amazing shot", "Where is this?", "Love it ❤️", "So beautiful", "Wunderschön!", "Magnifique 👏",
    "Qué maravilla", "すごい！", "Класс!", "Need to go there", "This light 🔥", "Great colours", "Miss you!",
    "Take me with you next time", "😂😂😂", "Looks delicious", "Nice composition", "Which camera?",
    "Stunning\nAbsolutely stunning", "Haha, love this", "👍", "Beautiful!", "Let's meet up soon"};
const std::vector<std::string> kEmoji = {"😍", "🌅", "☕️", "📷", "🌿", "✨", "🍕", "🐶", "🏔️", "❤️", "🎉", "🌊"};
const std::vector<std::string> kFilters = {"Normal", "Clarendon", "Juno", "Lark", "Valencia", "Gingham",
                                           "Ludwig", "X-Pro II", "Lo-fi", "Nashville"};
// Names for mentions that lead to no account. None of them is a fixed account's name or starts
// with an entry of kFirstNames, so the seeder cannot create them by accident; keep that true when
// adding to either list.
const std::vector<std::string> kUnknownNames = {"no.such.person", "ghost_account_99", "someone.else"};
const std::vector<LocationRow> kLocations = {
    {213385402, "Berlin, Germany", 52.52, 13.405},   {212988663, "Lisbon, Portugal", 38.7223, -9.1393},
    {213131048, "Paris, France", 48.8566, 2.3522},   {212999109, "New York, New York", 40.7128, -74.006},
    {213163910, "Tokyo, Japan", 35.6762, 139.6503},  {214424288, "Café Müller", 48.137, 11.575},
    {215611009, "Barcelona, Spain", 41.3874, 2.1686}, {219845621, "Reykjavík, Iceland", 64.1466, -21.9426}};

// Tags with a weight: the first is on about a fifth of all posts.
const std::vector<std::pair<std::string, int>> kTags = {
    {"sunset", 20}, {"travel", 12}, {"food", 9}, {"nofilter", 8}, {"coffee", 6}, {"dog", 5}, {"berlin", 4},
    {"streetphotography", 4}, {"café", 3}, {"東京", 2}, {"latergram", 3}, {"art", 3}, {"snow", 2}, {"beach", 3}};

// Weighted choice: the roll walks down the list, losing each weight it passes. The weights add up
// to 84, so a roll of 25 is not below 20, becomes 5, and 5 is below 12, which picks "travel".
std::string pickTag(Random& random) {
    int total = 0;
    for (const auto& [tag, weight] : kTags) total += weight;
    auto roll = random.below(total);
    for (const auto& [tag, weight] : kTags) {
        if (roll < weight) return tag;
        roll -= weight;
    }
    // The roll is below the total, so the loop has returned by now; this only gives the function a
    // result on every path.
    return kTags.front().first;
}

// Changes an ASCII first letter only: "café" becomes "Café", while "東京", which starts with a
// multi-byte character, stays as it is.
std::string capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

struct Account {
    UserRow row;
    // How many times the account enters the draw for posts; zero or less keeps it out. While
    // accounts are being created, 0 on a followed account means "not chosen yet" and -1 means
    // "must stay without posts".
    int postWeight = 0;
};

// Holds the state of one seeding run. The lists and the SeedInfo only grow, so a builder is meant
// for a single build().
class SeedBuilder {
public:
    SeedBuilder(Store& store, std::uint64_t seed, const SeedSize& size, std::int64_t now)
        : store_(store), random_(seed), size_(size), now_(now) {}

    SeedInfo build() {
        // The lock is taken before the transaction and outlives it, since locals are destroyed in
        // reverse order.
        auto guard = store_.lock();
        Transaction transaction(store_.database());
        createAccounts();
        createFollows();
        createPosts();
        // Written after the posts, because createPosts sets the post count and the popular tag,
        // and before the commit, so that the record belongs to the same transaction as the rows it
        // describes.
        store_.setMeta("seed_info", seedInfoToJson(info_));
        transaction.commit();
        return info_;
    }

private:
    // Draws the number of digits first, so short ids are as common as long ones: 4 digits give
    // 1000 to 9999. Ten digits can exceed 32 bits. An id already given out is drawn again.
    std::int64_t uniqueId() {
        for (;;) {
            int digits = static_cast<int>(random_.between(4, 10));
            std::int64_t low = 1;
            for (int i = 1; i < digits; ++i) low *= 10;
            std::int64_t id = random_.between(low, low * 10 - 1);
            if (ids_.insert(id).second) return id;
        }
    }

    // Builds the row without storing it, so the caller can still change it. It records the
    // username but does not check it; randomAccount does that before calling.
    Account makeAccount(const std::string& username, const std::string& fullName, bool isPrivate) {
        Account account;
        auto& row = account.row;
        row.id = uniqueId();
        row.username = username;
        row.fullName = fullName;
        if (!fullName.empty()) {
            // Splits at the first space: "Lena Hoffmann" gives "Lena" and "Hoffmann". Without a
            // space the whole name becomes the first name.
            auto space = fullName.find(' ');
            row.firstName = fullName.substr(0, space);
            row.lastName = space == std::string::npos ? "" : fullName.substr(space + 1);
        }
        row.bio = random_.pick(kBios);
        row.website = random_.chance(0.3) ? "https://example.com/" + username : "";
        row.isPrivate = isPrivate;
        usernames_.insert(username);
        return account;
    }

    // Makes public accounts such as "anna.berg", shown as "Anna Berg", and starts over when the
    // username is taken.
    Account randomAccount() {
        for (;;) {
            const auto& first = random_.pick(kFirstNames);
            const auto& last = random_.pick(kLastNames);
            // The dot is listed twice, so it joins half of the names.
            static const std::vector<std::string> joins = {".", "_", "", "."};
            std::string username = first + random_.pick(joins) + last;
            if (random_.chance(0.25)) username += std::to_string(random_.between(1, 99));
            if (usernames_.count(username)) continue;
            return makeAccount(username, capitalised(first) + " " + capitalised(last), false);
        }
    }

    void add(std::vector<Account>& list, Account account) {
        store_.insertUser(account.row);
        list.push_back(std::move(account));
    }

    void createAccounts() {
        auto demo = makeAccount("demo", "Dana Demo", false);
        demo.row.bio = "The demo account of the stand-in service.";
        // Inserted directly instead of through add, because the demo user belongs to neither list:
        // it must not follow itself or enter the weighted draw for posts.
        store_.insertUser(demo.row);
        demo_ = demo.row;
        info_.demoUserId = std::to_string(demo_.id);
        info_.demoUserName = demo_.username;

        // Accounts with a special role come first so that every size of seed has them.
        add(followed_, makeAccount("lena.hoffmann", "Lena Hoffmann", false));
        add(followed_, makeAccount("zoe_muller", "Zoë Müller", false));
        add(followed_, makeAccount("jose.nunez", "José Núñez", false));
        add(followed_, makeAccount("kenji_watanabe", "渡辺 健二", false));
        add(followed_, makeAccount("private.paula", "Paula Privat", true));
        add(followed_, makeAccount("quiet_quentin", "Quentin Quiet", true));
        add(followed_, makeAccount("empty.emma", "Emma Empty", false));
        add(followed_, makeAccount("silent_sam", "Sam Silent", false));
        // The account without a full name; its first and last name stay unset too.
        add(followed_, makeAccount("nameless_nate", "", false));
        info_.dottedName = "lena.hoffmann";
        info_.underscoreName = "zoe_muller";
        info_.accentedFullName = "Zoë Müller";
        // The numeric indexes here and below depend on the order of the add calls above: 4 is
        // private.paula, 6 is empty.emma and 7 is silent_sam. Put new special accounts after
        // these.
        info_.privateFollowedId = std::to_string(followed_[4].row.id);
        info_.noPostsIds = {std::to_string(followed_[6].row.id), std::to_string(followed_[7].row.id)};
        // A negative weight survives the loop below, which fills in only weights of 0. The fixed
        // accounts stay even when the requested size is smaller than their number.
        followed_[6].postWeight = followed_[7].postWeight = -1;
        while (static_cast<int>(followed_.size()) < size_.followedAccounts) add(followed_, randomAccount());

        add(others_, makeAccount("locked.larry", "Larry Locked", true));
        add(others_, makeAccount("hidden.hannah", "Hannah Hidden", true));
        // Index 0 is locked.larry, whom the demo user has asked to follow; index 1 is
        // hidden.hannah, with whom the demo user has no relationship.
        info_.pendingRequestId = std::to_string(others_[0].row.id);
        info_.privateNotFollowedId = std::to_string(others_[1].row.id);
        while (static_cast<int>(others_.size()) < size_.otherAccounts) add(others_, randomAccount());

        for (auto& account : followed_)
            if (account.postWeight == 0) account.postWeight = static_cast<int>(random_.between(1, 12));
        // About four in ten of these accounts post, each with a single entry in the draw.
        for (auto& account : others_) account.postWeight = random_.chance(0.4) ? 1 : 0;
        others_[0].postWeight = others_[1].postWeight = 2;  // private accounts with posts to refuse
        // These are copies of the rows, taken once both lists are complete. Likers, commenters,
        // mentioned names and follow targets are picked from here, so an account added later would
        // be missing from all of them.
        everyone_.push_back(demo_);
        for (auto& account : followed_) everyone_.push_back(account.row);
        for (auto& account : others_) everyone_.push_back(account.row);
    }

    void createFollows() {
        // Older follows first, so the follow list (newest first) is not in id order.
        for (auto& account : followed_) store_.setRelationship(demo_.id, account.row.id, kFollows);
        store_.setRelationship(demo_.id, others_[0].row.id, kRequested);
        // Counts accepted follows only; the pending request is not in followed_.
        info_.followedCount = static_cast<int>(followed_.size());
        for (const auto& user : everyone_) {
            if (user.id == demo_.id) continue;
            if (random_.chance(0.4)) store_.setRelationship(user.id, demo_.id, kFollows);
            // Six tries, not six follows: picking oneself or the demo user is skipped, and the
            // same account can come up twice. Private accounts get a request instead of a follow.
            for (int i = 0; i < 6; ++i) {
                const auto& other = random_.pick(everyone_);
                if (other.id != user.id && other.id != demo_.id)
                    store_.setRelationship(user.id, other.id, other.isPrivate ? kRequested : kFollows);
            }
        }
        // The private account waiting for the demo user's request keeps only that request.
        store_.setRelationship(demo_.id, others_[0].row.id, kRequested);
    }

    // Joins one to three sentences, then perhaps an emoji, a mention and up to four tags. The
    // mentioned name is also appended to `mentions`.
    std::string caption(std::vector<std::string>& mentions) {
        std::string text;
        int sentences = static_cast<int>(random_.between(1, 3));
        for (int i = 0; i < sentences; ++i) {
            if (i) text += random_.chance(0.3) ? "\n" : ". ";
            text += random_.pick(kSentences);
        }
        if (random_.chance(0.35)) text += " " + random_.pick(kEmoji);
        if (random_.chance(0.3)) {
            // About one mention in seven names nobody, so readers of captions meet names that
            // cannot be resolved.
            std::string name = random_.chance(0.15) ? random_.pick(kUnknownNames) : random_.pick(everyone_).username;
            text += random_.chance(0.5) ? " with @" + name : "\n@" + name + " 👋";
            mentions.push_back(name);
        }
        int tags = static_cast<int>(random_.between(0, 4));
        // The separator is added only when tags follow, so a caption does not end in blank space.
        if (tags) text += random_.chance(0.4) ? "\n\n" : " ";
        for (int i = 0; i < tags; ++i) {
            std::string tag = pickTag(random_);
            // Tags may repeat and may be capitalised; extractTags later folds "#Sunset" and
            // "#sunset" into one.
            text += (i ? " #" : "#") + (random_.chance(0.2) ? capitalised(tag) : tag);
        }
        return text;
    }

    std::string commentText() {
        std::string text = random_.pick(kComments);
        if (random_.chance(0.25)) {
            std::string name = random_.chance(0.1) ? random_.pick(kUnknownNames) : random_.pick(everyone_).username;
            text = "@" + name + " " + text;
        }
        if (random_.chance(0.1)) text += " #" + pickTag(random_);
        return text;
    }

    std::string shortcode() {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::string code;
        // The alphabet has exactly 64 characters, so below(64) reaches all of them but not the
        // terminating null.
        for (int i = 0; i < 11; ++i) code.push_back(alphabet[random_.below(64)]);
        return code;
    }

    void createPost(const UserRow& owner) {
        MediaRow media;
        media.owner = owner.id;
        std::int64_t span = std::int64_t(size_.days) * 86400;
        // A post is at least 60 seconds old. That keeps `age` below positive, and since below(age)
        // is less than age, likes and comments fall between the post's time and now.
        media.createdTime = now_ - random_.between(60, span);
        media.isVideo = random_.chance(0.06);
        std::vector<std::string> mentions;
        // About one post in eight has no caption at all, and therefore no tags.
        if (!random_.chance(0.12)) media.caption = caption(mentions);
        media.filter = random_.pick(kFilters);
        if (random_.chance(0.3)) media.location = random_.pick(kLocations);
        media.shortcode = shortcode();
        auto tags = media.caption ? extractTags(*media.caption) : std::vector<std::string>{};
        // The likes and comments below refer to the post by media.seq, so the insert has to come
        // first.
        store_.insertMedia(media, tags);
        ++info_.postCount;

        std::int64_t age = now_ - media.createdTime;
        // One post in ten gets no likes. The others get 1 to 40, or 1 to 150 for a tenth of them.
        // The number counts draws, so one account may be picked more than once.
        int likes = random_.chance(0.1) ? 0 : static_cast<int>(random_.between(1, random_.chance(0.1) ? 150 : 40));
        for (int i = 0; i < likes; ++i)
            store_.like(media.seq, random_.pick(everyone_).id, media.createdTime + random_.below(age));
        if (random_.chance(0.12)) store_.like(media.seq, demo_.id, media.createdTime + random_.below(age));

        auto roll = random_.below(100);
        // Out of 100 rolls, 30 give no comments, 55 give 1 to 5, 12 give 6 to 20 and 3 give 21 to
        // 60.
        int comments = roll < 30 ? 0 : roll < 85 ? int(random_.between(1, 5)) : roll < 97 ? int(random_.between(6, 20))
                                                                                            : int(random_.between(21, 60));
        std::vector<std::int64_t> times;
        for (int i = 0; i < comments; ++i) times.push_back(media.createdTime + random_.below(age));
        // Sorted so that comments are inserted from oldest to newest.
        std::sort(times.begin(), times.end());
        for (auto time : times) store_.addComment(media.seq, random_.pick(everyone_).id, time, commentText());
    }

    void createPosts() {
        // The demo user's posts count towards the total and cannot exceed it: with 100 posts and
        // 10 own ones, 90 remain for the others.
        int own = std::min(size_.ownPosts, size_.posts);
        for (int i = 0; i < own; ++i) createPost(demo_);
        // Holds one pointer per unit of weight, so an account of weight 12 is drawn twelve times
        // as often as one of weight 1. The pointers stay valid because neither account list
        // changes after createAccounts.
        std::vector<const Account*> posters;
        for (const auto& account : followed_)
            for (int i = 0; i < account.postWeight; ++i) posters.push_back(&account);
        for (const auto& account : others_)
            for (int i = 0; i < account.postWeight; ++i) posters.push_back(&account);
        if (posters.empty()) return;
        // Every account that posts gets at least one post, so no followed strip is empty by chance.
        std::set<std::int64_t> seen;
        int remaining = size_.posts - own;
        for (const auto* account : posters) {
            // With fewer posts than posting accounts, the later ones go without; followed accounts
            // stand first in the list.
            if (remaining <= 0) break;
            // The insert succeeds only for an account's first entry, so its repeated entries are
            // passed over here.
            if (seen.insert(account->row.id).second) {
                createPost(account->row);
                --remaining;
            }
        }
        // The rest is shared out by weight.
        for (; remaining > 0; --remaining) createPost(random_.pick(posters)->row);
        // Relies on the tag with the largest weight staying first in kTags.
        info_.popularTag = kTags.front().first;
    }

    Store& store_;
    Random random_;
    SeedSize size_;
    // The one reference time for the run, in seconds; post dates and ages are measured from it.
    std::int64_t now_;
    SeedInfo info_;
    UserRow demo_;
    std::vector<Account> followed_;
    std::vector<Account> others_;
    std::vector<UserRow> everyone_;
    std::set<std::int64_t> ids_;
    std::set<std::string> usernames_;
};

}  // namespace

// Collects tags without the '#', in order of first appearance and without duplicates: "#Sunset at
// #beach #sunset" gives "sunset" and "beach".
std::vector<std::string> extractTags(const std::string& text) {
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '#') continue;
        std::string tag;
        std::size_t j = i + 1;
        for (; j < text.size(); ++j) {
            unsigned char c = static_cast<unsigned char>(text[j]);
            // Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as part of the
            // word, so "#東京" and "#café" stay whole. An emoji directly after a tag would join it
            // as well.
            bool word = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_';
            if (!word) break;
            // Lower-cases ASCII letters only; other bytes are copied unchanged.
            tag.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
        }
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
        // Steps back one so that the loop's increment lands on the character that ended the tag.
        // In "#a#b" that is the second '#', which then starts its own tag.
        i = j - 1;
    }
    return tags;
}

// The keys must match those in seedInfoFromJson, where a renamed one would silently read as its
// default.
std::string seedInfoToJson(const SeedInfo& info) {
    nlohmann::json json = {{"demoUserId", info.demoUserId},
                           {"demoUserName", info.demoUserName},
                           {"privateFollowedId", info.privateFollowedId},
                           {"privateNotFollowedId", info.privateNotFollowedId},
                           {"pendingRequestId", info.pendingRequestId},
                           {"noPostsIds", info.noPostsIds},
                           {"popularTag", info.popularTag},
                           {"dottedName", info.dottedName},
                           {"underscoreName", info.underscoreName},
                           {"accentedFullName", info.accentedFullName},
                           {"followedCount", info.followedCount},
                           {"postCount", info.postCount}};
    return json.dump();
}

SeedInfo seedInfoFromJson(const std::string& text) {
    auto json = runtime::parseBoundedJson(text);
    // Checked first because value() below throws a less telling type error on anything but an
    // object.
    if (!json.is_object()) throw std::runtime_error("the seed record is no JSON object");
    SeedInfo info;
    // A missing key gives the default, so records without a newer field still load; a value of the
    // wrong type throws.
    info.demoUserId = json.value("demoUserId", "");
    info.demoUserName = json.value("demoUserName", "");
    info.privateFollowedId = json.value("privateFollowedId", "");
    info.privateNotFollowedId = json.value("privateNotFollowedId", "");
    info.pendingRequestId = json.value("pendingRequestId", "");
    info.noPostsIds = json.value("noPostsIds", std::vector<std::string>{});
    info.popularTag = json.value("popularTag", "");
    info.dottedName = json.value("dottedName", "");
    info.underscoreName = json.value("underscoreName", "");
    info.accentedFullName = json.value("accentedFullName", "");
    info.followedCount = json.value("followedCount", 0);
    info.postCount = json.value("postCount", 0);
    return info;
}

// Uses a fresh builder for each call, so no ids, names or counts carry over between runs.
SeedInfo seedStore(Store& store, std::uint64_t seed, const SeedSize& size, std::int64_t nowSeconds) {
    return SeedBuilder(store, seed, size, nowSeconds).build();
}

}  // namespace halvane::photoservice
