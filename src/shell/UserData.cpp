/*
 * Moves one session's user list and newest-photo mark between plain public fields and a keyed
 * store. Callers change the fields in memory and then save; loading overwrites whatever was not
 * saved. The application context holds the single instance, which has to be set up before it is
 * asked for.
 */
#include "shell/UserData.h"

#include "runtime/core/AppContext.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SharedObjectStore.h"

#include <stdexcept>

namespace halvane {

UserData& UserData::initInstance(std::shared_ptr<runtime::LocalDatabase> database, std::string session) {
    return runtime::AppContext::current().set(std::make_shared<UserData>(std::move(database), std::move(session)));
}

UserData& UserData::instance() {
    auto* data = runtime::AppContext::current().find<UserData>();
    if (!data) throw std::logic_error("UserData::initInstance has not run");
    return *data;
}

bool UserData::hasInstance() { return runtime::AppContext::current().find<UserData>() != nullptr; }

void UserData::resetInstance() { runtime::AppContext::current().erase<UserData>(); }

UserData::UserData(std::shared_ptr<runtime::LocalDatabase> database, std::string session)
    : store_(std::make_unique<runtime::SharedObjectStore>(std::move(database), std::string(STORE_NAME))),
      session_(std::move(session)) {
    load();
    // Worked out here and on a change of session only, so a later save or clear does not alter it.
    isFirstLogIn = !usersJSON.has_value();
}

void UserData::useSession(std::string session) {
    // The session changes before the load because keyOf reads it; the other way round, the old
    // session's copy would be loaded again.
    session_ = std::move(session);
    load();
    isFirstLogIn = !usersJSON.has_value();
}

std::string UserData::keyOf(std::string_view name) const {
    if (session_.empty()) return std::string(name);
    // Session "a" turns "usersJSON" into "usersJSON|a".
    return std::string(name) + "|" + session_;
}

UserData::~UserData() = default;

bool UserData::save() {
    if (usersJSON) {
        store_->setText(keyOf(USERS_JSON), *usersJSON);
    } else {
        // Removing the key lets the next load find none, which an empty text would not.
        store_->remove(keyOf(USERS_JSON));
    }
    store_->setText(keyOf(NEWEST_PHOTO_ID), newestPhotoID);
    store_->setNumber(keyOf(NEWEST_PHOTO_CREATED_TIME), newestPhotoCreatedTime);
    return store_->flush();
}

void UserData::load() {
    usersJSON = store_->getText(keyOf(USERS_JSON));
    newestPhotoID = store_->getText(keyOf(NEWEST_PHOTO_ID)).value_or("0");
    newestPhotoCreatedTime = store_->getNumber(keyOf(NEWEST_PHOTO_CREATED_TIME)).value_or(0);
}

bool UserData::clear() {
    store_->remove(keyOf(USERS_JSON));
    store_->remove(keyOf(NEWEST_PHOTO_ID));
    store_->remove(keyOf(NEWEST_PHOTO_CREATED_TIME));
    bool flushed = store_->flush();
    load();
    return flushed;
}

}  // namespace halvane
