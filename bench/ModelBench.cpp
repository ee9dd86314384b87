// Restoring the saved users at start-up: the stored JSON text of 500 users with 20 photos each is
// decoded and turned into users and photos on the event thread (goal: under 100 ms), for photos of
// the v1 service and for those of a Mastodon-compatible server.
#include "model/Photo.h"
#include "service/SafeJson.h"
#include "model/User.h"

#include <benchmark/benchmark.h>

namespace {

using namespace halvane;

// With `federated`, the photos are those of a Mastodon-compatible server: each with a blurhash and
// alt text, every third with two more media, every fifth a boost and every seventh sensitive.
std::string storedUsersText(int userCount, int photosPerUser, bool federated = false) {
    std::vector<std::shared_ptr<User>> users;
    for (int u = 0; u < userCount; ++u) {
        auto user = std::make_shared<User>();
        const std::string userID = std::to_string(1000 + u);
        user->loadUserBasicData(userID, "user.name_" + userID, "First", "Last Name", "", "A short bio with #tags");
        user->wasLoaded = true;
        for (int p = 0; p < photosPerUser; ++p) {
            auto photo = std::make_shared<Photo>();
            photo->id = std::to_string(900000 + u * photosPerUser + p) + "_" + userID;
            photo->userID = userID;
            photo->userUserName = user->userName;
            photo->userProfilePictureURL = "https://images.example.com/profiles/" + userID + ".jpg";
            photo->createdTime = 1.7e12 - 3.6e6 * (u * photosPerUser + p);
            photo->caption = "Evening light over the harbour with @friend_" + std::to_string(p) +
                             " #sunset #harbour #nofilter \xF0\x9F\x8C\x85";
            photo->link = "https://photos.example.com/p/" + photo->id + "/";
            photo->likeCount = 10 + p;
            photo->commentCount = p % 7;
            const std::string base = "https://images.example.com/media/" + photo->id;
            photo->thumbnail = PhotoImage{base + "_150.jpg", 150, 150};
            photo->lowResolution = PhotoImage{base + "_306.jpg", 306, 306};
            photo->standardResolution = PhotoImage{base + "_612.jpg", 612, 612};
            if (federated) {
                photo->entryID = std::to_string(1100000 + u * photosPerUser + p);
                photo->blurhash = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";
                photo->altText = "A harbour at dusk, boats moored along a stone quay";
                photo->sensitive = p % 7 == 0;
                if (p % 5 == 0) photo->boostedBy = PhotoBooster{"77", "booster", "booster@far.example", base + "_b.jpg"};
                for (int m = 0; p % 3 == 0 && m < 2; ++m) {
                    PhotoMedium more;
                    more.thumbnail = more.lowResolution = PhotoImage{base + "_m" + std::to_string(m) + "_s.jpg", 400, 300};
                    more.standardResolution = PhotoImage{base + "_m" + std::to_string(m) + ".jpg", 0, 0};
                    more.blurhash = photo->blurhash;
                    photo->moreMedia.push_back(std::move(more));
                }
            }
            user->addPhoto(photo);
        }
        users.push_back(user);
    }
    return safejson::dump(User::usersToJSON(users));
}

void BM_RestoreStoredUsers(benchmark::State& state) {
    const std::string text = storedUsersText(500, 20);
    for (auto _ : state) {
        const auto users = User::usersFromJSONText(text);
        // Checks the number of users only; a user restored with photos missing would still pass.
        if (users.size() != 500) state.SkipWithError("users lost");
        benchmark::DoNotOptimize(users.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RestoreStoredUsers)->Unit(benchmark::kMillisecond);

void BM_RestoreStoredFederatedUsers(benchmark::State& state) {
    const std::string text = storedUsersText(500, 20, true);
    for (auto _ : state) {
        const auto users = User::usersFromJSONText(text);
        if (users.size() != 500) state.SkipWithError("users lost");
        benchmark::DoNotOptimize(users.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RestoreStoredFederatedUsers)->Unit(benchmark::kMillisecond);

// The same through a decoded document, for comparison: the road a damaged text takes.
void BM_RestoreStoredUsersThroughDocument(benchmark::State& state) {
    const std::string text = storedUsersText(500, 20);
    for (auto _ : state) {
        // The decoded document is a temporary that dies at the end of this statement, so building
        // and freeing it both count in the time.
        const auto users = User::usersFromJSON(safejson::parse(text));
        benchmark::DoNotOptimize(users.data());
    }
}
BENCHMARK(BM_RestoreStoredUsersThroughDocument)->Unit(benchmark::kMillisecond);

void BM_StoreUsers(benchmark::State& state) {
    // The users come from a round trip through text before the loop, so the timed part is only
    // turning them back into text.
    const auto users = User::usersFromJSONText(storedUsersText(500, 20));
    for (auto _ : state) benchmark::DoNotOptimize(User::usersToJSONText(users));
}
BENCHMARK(BM_StoreUsers)->Unit(benchmark::kMillisecond);

}  // namespace
