/*
 * Carries an account's notices through the event dispatcher: a type name picked from the
 * constants, an optional user and an optional pointer to a failure. Listeners tell the cases apart
 * by type.
 */
#pragma once

#include "runtime/events/Event.h"
#include "service/ServiceError.h"

#include <memory>
#include <string_view>

namespace halvane {

// A declaration is enough for the shared_ptr member, so includers of this header do not pull in
// User.h.
class User;

// A user's notices, and the client's about follow-state changes.
class UserEvent : public runtime::Event {
public:
    static constexpr std::string_view BASIC_DATA_LOADED = "basicDataLoaded";
    static constexpr std::string_view BASIC_DATA_LOAD_FAILED = "basicDataLoadFailed";
    static constexpr std::string_view DETAILS_LOADED = "detailsLoaded";
    static constexpr std::string_view DETAILS_LOAD_FAILED = "detailsLoadFailed";
    static constexpr std::string_view RELATIONSHIP_WITH_USER_LOADED = "relationshipWithUserLoaded";
    static constexpr std::string_view RELATIONSHIP_WITH_USER_LOAD_FAILED = "relationshipWithUserLoadFailed";
    static constexpr std::string_view FOLLOW_STATE_CHANGED = "followStateChanged";
    static constexpr std::string_view FOLLOW_STATE_CHANGE_FAILED = "followStateChangeFailed";

    // Both payloads may be left out: UserEvent(DETAILS_LOADED) has a null user and a null error,
    // so a listener checks before it dereferences.
    explicit UserEvent(std::string_view type, std::shared_ptr<User> user = nullptr,
                       const ServiceError* error = nullptr)
        : Event(type), user(std::move(user)), error(error) {}

    std::shared_ptr<User> user;
    // The request's failure; it lives only while this event is dispatched.
    const ServiceError* error;
};

}  // namespace halvane
