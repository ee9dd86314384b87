// Restoring the saved users at start-up: the stored JSON text of 500 users with 20 photos each is
// decoded and turned into users and photos on the event thread (goal: under 100 ms).
#include "model/Photo.h"
#include "service/SafeJson.h"
#include "model/User.h"

#include <benchmark/benchmark.h>

namespace {

using namespace halvane;

std::string storedUsersText(int userCount, int photosPerUser) {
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
        if (users.size() != 500) state.SkipWithError("users lost");
        benchmark::DoNotOptimize(users.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RestoreStoredUsers)->Unit(benchmark::kMillisecond);

// The same through a decoded document, for comparison: the road a damaged text takes.
void BM_RestoreStoredUsersThroughDocument(benchmark::State& state) {
    const std::string text = storedUsersText(500, 20);
    for (auto _ : state) {
        const auto users = User::usersFromJSON(safejson::parse(text));
        benchmark::DoNotOptimize(users.data());
    }
}
BENCHMARK(BM_RestoreStoredUsersThroughDocument)->Unit(benchmark::kMillisecond);

void BM_StoreUsers(benchmark::State& state) {
    const auto users = User::usersFromJSONText(storedUsersText(500, 20));
    for (auto _ : state) benchmark::DoNotOptimize(User::usersToJSONText(users));
}
BENCHMARK(BM_StoreUsers)->Unit(benchmark::kMillisecond);

}  // namespace
