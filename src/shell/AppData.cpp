/*
 * Loads the usage counters when the instance is made, counts the start-up day and writes the
 * result back. The application context holds the instance, so initInstance has to come before
 * instance(). The methods that record a prompt or an answer change public fields and save at once;
 * code that sets a field directly has to call save() itself. The static server functions open the
 * same store by name and need no instance.
 */
#include "shell/AppData.h"

#include "runtime/core/AppContext.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SharedObjectStore.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace halvane {
namespace {

// 0 for a time no calendar holds (a damaged store): never the day of today.
int dayOfMonth(double millis) {
    // The finite test is needed because converting NaN or infinity to time_t is undefined. The
    // bound keeps the year within the int of std::tm.
    if (!std::isfinite(millis) || std::fabs(millis) > 1e17) return 0;
    // Rounds down, not towards zero, so that -1 ms falls in second -1 and not in second 0.
    std::time_t seconds = static_cast<std::time_t>(std::floor(millis / 1000));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local.tm_mday;
}

// Both bounds are exclusive, and the negated test also turns NaN away, since comparisons with NaN
// are false. A fraction is cut: 2.9 reads as 2.
int readCount(const runtime::SharedObjectStore& store, std::string_view key) {
    auto value = store.getNumber(key);
    // A count no int holds comes from a damaged store: it counts as absent.
    if (!value || !(*value > INT_MIN && *value < INT_MAX)) return 0;
    return static_cast<int>(*value);
}

std::optional<double> readDate(const runtime::SharedObjectStore& store, std::string_view key) {
    auto value = store.getDate(key);
    if (!value) return std::nullopt;
    return value->time;
}

// None removes the key, so an older date can't come back at the next load.
void writeDate(runtime::SharedObjectStore& store, std::string_view key, const std::optional<double>& date) {
    if (date) {
        store.setDate(key, runtime::StoreDate{*date});
    } else {
        store.remove(key);
    }
}

}  // namespace

double AppData::systemNow() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

AppData& AppData::initInstance(std::shared_ptr<runtime::LocalDatabase> database, Now now) {
    return runtime::AppContext::current().set(std::make_shared<AppData>(std::move(database), std::move(now)));
}

AppData& AppData::instance() {
    auto* data = runtime::AppContext::current().find<AppData>();
    if (!data) throw std::logic_error("AppData::initInstance has not run");
    return *data;
}

bool AppData::hasInstance() { return runtime::AppContext::current().find<AppData>() != nullptr; }

void AppData::resetInstance() { runtime::AppContext::current().erase<AppData>(); }

AppData::AppData(std::shared_ptr<runtime::LocalDatabase> database, Now now)
    : store_(std::make_unique<runtime::SharedObjectStore>(std::move(database), std::string(STORE_NAME))),
      now_(std::move(now)) {
    load();
    // Has to run before lastUseDate is overwritten, or the last use would look like today. On a
    // first run the date is none, so the count goes from 0 to 1.
    if (isNewDay(lastUseDate)) ++usedDaysCount;
    lastUseDate = now_();
    save();
}

AppData::~AppData() = default;

std::optional<std::string> AppData::rememberedServer(std::shared_ptr<runtime::LocalDatabase> database) {
    return runtime::SharedObjectStore(std::move(database), std::string(STORE_NAME)).getText(MASTODON_SERVER);
}

bool AppData::rememberServer(std::shared_ptr<runtime::LocalDatabase> database, std::string_view origin) {
    runtime::SharedObjectStore store(std::move(database), std::string(STORE_NAME));
    store.setText(MASTODON_SERVER, std::string(origin));
    return store.flush();
}

bool AppData::isNewDay(std::optional<double> date, double now) {
    // A stored date that dayOfMonth rejects gives 0, which differs from the 1 to 31 of a valid
    // `now` and so counts as a new day.
    return !date || dayOfMonth(*date) != dayOfMonth(now);
}

// The key texts have to stay equal to those in load(), spelling included; a key changed on one
// side alone would read as its default.
bool AppData::save() {
    writeDate(*store_, "lastUseDate", lastUseDate);
    store_->setNumber("usedDaysCount", usedDaysCount);
    store_->setBool("userLiked", userLiked);
    store_->setNumber("askedToLikeCount", askedToLikeCount);
    writeDate(*store_, "lastAskedToLikeDate", lastAskedToLikeDate);
    store_->setBool("userContributed", userContributed);
    store_->setNumber("askedToContributeCount", askedToContributeCount);
    writeDate(*store_, "lastAskedToContributDate", lastAskedToContributDate);
    return store_->flush();
}

void AppData::load() {
    lastUseDate = readDate(*store_, "lastUseDate");
    usedDaysCount = readCount(*store_, "usedDaysCount");
    userLiked = store_->getBool("userLiked").value_or(false);
    askedToLikeCount = readCount(*store_, "askedToLikeCount");
    lastAskedToLikeDate = readDate(*store_, "lastAskedToLikeDate");
    userContributed = store_->getBool("userContributed").value_or(false);
    askedToContributeCount = readCount(*store_, "askedToContributeCount");
    lastAskedToContributDate = readDate(*store_, "lastAskedToContributDate");
}

void AppData::incrementAskedToLikeCount() {
    ++askedToLikeCount;
    lastAskedToLikeDate = now_();
    save();
}

void AppData::incrementAskedToContributeCount() {
    ++askedToContributeCount;
    lastAskedToContributDate = now_();
    save();
}

// Takes back only the count; lastAskedToContributDate keeps the time of the offer.
void AppData::decrementAskedToContributeCount() {
    --askedToContributeCount;
    save();
}

void AppData::markUserLiked() {
    userLiked = true;
    save();
}

void AppData::markUserContributed() {
    userContributed = true;
    save();
}

}  // namespace halvane
