#pragma once

#include "service/Accounts.h"
#include "service/ServiceError.h"

#include <optional>
#include <string>

namespace halvane::runtime {
class EventDispatcher;
}

namespace halvane {

// What the client needs of an account whose follow state it changes; the data model's user
// provides it, so the client builds without the model.
class FollowableUser {
public:
    virtual const std::string& followID() const = 0;
    // Marks a change under way and tells whether to follow (true) or to unfollow or withdraw a
    // request (false); none while one is already under way.
    virtual std::optional<bool> beginFollowStateChange() = 0;
    // The change ended, with the relationship the service answered or the failure; tells the
    // client's listeners.
    virtual void followStateChanged(runtime::EventDispatcher& client, const Relationship& relationship) = 0;
    virtual void followStateChangeFailed(runtime::EventDispatcher& client, const ServiceError& failure) = 0;

protected:
    ~FollowableUser() = default;
};

}  // namespace halvane
