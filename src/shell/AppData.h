#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane::runtime {
class LocalDatabase;
class SharedObjectStore;
}  // namespace halvane::runtime

namespace halvane {

// Usage counters and the state of the share and contribution prompts, kept in the store
// "AppData". Every field is a key of the store under the same name. Times are milliseconds since
// 1970-01-01 UTC; "none" is an empty optional.
class AppData {
public:
    static constexpr std::string_view STORE_NAME = "AppData";
    // The Mastodon-compatible server chosen last, apart from the counters: its origin, or "" once
    // the user signed out of it (the next start asks again).
    static constexpr std::string_view MASTODON_SERVER = "mastodonServer";
    // The wall clock (milliseconds since 1970); tests give their own.
    using Now = std::function<double()>;
    static double systemNow();

    // Creates the instance: opens the store, loads it and counts the start-up (see the constructor).
    static AppData& initInstance(std::shared_ptr<runtime::LocalDatabase> database, Now now = systemNow);
    static AppData& instance();
    static bool hasInstance();
    static void resetInstance();

    // Once per start-up of the app: load, count a new day, set lastUseDate to now, save.
    AppData(std::shared_ptr<runtime::LocalDatabase> database, Now now = systemNow);
    ~AppData();

    // The day test: true when `date` is none or falls on another day of the month (local time)
    // than `now`. Months and years are not compared.
    static bool isNewDay(std::optional<double> date, double now);

    // The server kept under MASTODON_SERVER; none when no server was ever chosen. Read before the
    // start-up decides on a back end, so without an instance.
    static std::optional<std::string> rememberedServer(std::shared_ptr<runtime::LocalDatabase> database);
    static bool rememberServer(std::shared_ptr<runtime::LocalDatabase> database, std::string_view origin);
    bool isNewDay(std::optional<double> date) const { return isNewDay(date, now_()); }

    // Writes all eight keys (a date that is none stays absent) and flushes.
    bool save();
    // Reads each key that is present; an absent key, or one of another type, gives the default.
    void load();

    void incrementAskedToLikeCount();
    void incrementAskedToContributeCount();
    void decrementAskedToContributeCount();
    void markUserLiked();
    void markUserContributed();

    std::optional<double> lastUseDate;
    int usedDaysCount = 0;
    bool userLiked = false;
    int askedToLikeCount = 0;
    std::optional<double> lastAskedToLikeDate;
    bool userContributed = false;
    int askedToContributeCount = 0;
    std::optional<double> lastAskedToContributDate;

private:
    std::unique_ptr<runtime::SharedObjectStore> store_;
    Now now_;
};

}  // namespace halvane
