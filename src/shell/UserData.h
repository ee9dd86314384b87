#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::runtime {
class LocalDatabase;
class SharedObjectStore;
}  // namespace halvane::runtime

namespace halvane {

// The local copy of the followed users (their JSON records, in the main window's order) and the
// mark of the newest photo known, kept in the store "UserData". A copy may be kept per session (a
// server and an account): its keys then end in "|" and the session's key; without one they are the
// bare names.
class UserData {
public:
    static constexpr std::string_view STORE_NAME = "UserData";
    static constexpr std::string_view USERS_JSON = "usersJSON";
    static constexpr std::string_view NEWEST_PHOTO_ID = "newestPhotoID";
    static constexpr std::string_view NEWEST_PHOTO_CREATED_TIME = "newestPhotoCreatedTime";

    static UserData& initInstance(std::shared_ptr<runtime::LocalDatabase> database, std::string session = {});
    static UserData& instance();
    static bool hasInstance();
    static void resetInstance();

    // Opens the store and loads it; isFirstLogIn is whether "usersJSON" was absent.
    explicit UserData(std::shared_ptr<runtime::LocalDatabase> database, std::string session = {});
    ~UserData();

    // The session whose copy this is; "" for the copy of the bare keys.
    const std::string& session() const { return session_; }
    // Turns to another session's copy and loads it; isFirstLogIn says whether it had users.
    void useSession(std::string session);

    // Writes the three keys (usersJSON none stays absent) and flushes.
    bool save();
    // Reads the three keys; absent ones give the defaults.
    void load();
    // Deletes the three keys, flushes and loads the defaults. isFirstLogIn stays as it is.
    bool clear();

    std::optional<std::string> usersJSON;
    std::string newestPhotoID = "0";
    double newestPhotoCreatedTime = 0;
    bool isFirstLogIn = true;

private:
    std::string keyOf(std::string_view name) const;

    std::unique_ptr<runtime::SharedObjectStore> store_;
    std::string session_;
};

}  // namespace halvane
