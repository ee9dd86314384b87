#include "shell/UserData.h"

#include "runtime/core/AppContext.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SharedObjectStore.h"

#include <stdexcept>

namespace halvane {

UserData& UserData::initInstance(std::shared_ptr<runtime::LocalDatabase> database) {
    return runtime::AppContext::current().set(std::make_shared<UserData>(std::move(database)));
}

UserData& UserData::instance() {
    auto* data = runtime::AppContext::current().find<UserData>();
    if (!data) throw std::logic_error("UserData::initInstance has not run");
    return *data;
}

bool UserData::hasInstance() { return runtime::AppContext::current().find<UserData>() != nullptr; }

void UserData::resetInstance() { runtime::AppContext::current().erase<UserData>(); }

UserData::UserData(std::shared_ptr<runtime::LocalDatabase> database)
    : store_(std::make_unique<runtime::SharedObjectStore>(std::move(database), std::string(STORE_NAME))) {
    load();
    isFirstLogIn = !usersJSON.has_value();
}

UserData::~UserData() = default;

bool UserData::save() {
    if (usersJSON) {
        store_->setText(USERS_JSON, *usersJSON);
    } else {
        store_->remove(USERS_JSON);
    }
    store_->setText(NEWEST_PHOTO_ID, newestPhotoID);
    store_->setNumber(NEWEST_PHOTO_CREATED_TIME, newestPhotoCreatedTime);
    return store_->flush();
}

void UserData::load() {
    usersJSON = store_->getText(USERS_JSON);
    newestPhotoID = store_->getText(NEWEST_PHOTO_ID).value_or("0");
    newestPhotoCreatedTime = store_->getNumber(NEWEST_PHOTO_CREATED_TIME).value_or(0);
}

bool UserData::clear() {
    store_->remove(USERS_JSON);
    store_->remove(NEWEST_PHOTO_ID);
    store_->remove(NEWEST_PHOTO_CREATED_TIME);
    bool flushed = store_->flush();
    load();
    return flushed;
}

}  // namespace halvane
