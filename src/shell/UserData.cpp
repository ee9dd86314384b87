#include "shell/UserData.h"

#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SharedObjectStore.h"

#include <stdexcept>

namespace halvane {
namespace {

std::unique_ptr<UserData> theInstance;

}  // namespace

UserData& UserData::initInstance(std::shared_ptr<runtime::LocalDatabase> database) {
    theInstance = std::make_unique<UserData>(std::move(database));
    return *theInstance;
}

UserData& UserData::instance() {
    if (!theInstance) throw std::logic_error("UserData::initInstance has not run");
    return *theInstance;
}

bool UserData::hasInstance() { return theInstance != nullptr; }

void UserData::resetInstance() { theInstance.reset(); }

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
