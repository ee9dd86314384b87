#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace halvane::runtime {
class Event;
class EventDispatcher;
}

namespace halvane {

// What the client needs of an account whose follow state it changes; the data model's user
// provides it, so the client builds without the model.
class FollowableUser {
public:
    virtual const std::string& followID() const = 0;
    // Marks a change under way and gives the action to send ("follow" or "unfollow"); none while
    // one is already under way.
    virtual std::optional<std::string> beginFollowStateChange() = 0;
    // The change ended, with the answer's data or the failure; tells the client's listeners.
    virtual void followStateChanged(runtime::EventDispatcher& client, const nlohmann::json& relationshipData) = 0;
    virtual void followStateChangeFailed(runtime::EventDispatcher& client, runtime::Event& failure) = 0;

protected:
    ~FollowableUser() = default;
};

}  // namespace halvane
