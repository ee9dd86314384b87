#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"

#include <memory>
#include <vector>

namespace halvane::runtime {

class VideoStream;

class VideoPlaneEvent : public Event {
public:
    // The plane has taken a newly attached stream and can be placed.
    static constexpr std::string_view RENDER_STATE = "renderState";
    explicit VideoPlaneEvent(std::string_view type) : Event(type) {}
};

// A rectangle of the window's bottom layer showing the frames of the attached stream.
class VideoPlane : public EventDispatcher {
public:
    // Null detaches: the plane shows nothing. A render-state report follows each attachment on a
    // later turn of the event thread.
    virtual void attachStream(std::shared_ptr<VideoStream> stream) = 0;
    // In stage pixels; the frames are scaled into it keeping their proportions.
    virtual void setViewport(const Rectangle& viewport) = 0;
    virtual Rectangle viewport() const = 0;
    // Frames of the attached stream that have reached the plane so far.
    virtual std::uint64_t framesShown() const = 0;
};

class VideoAvailabilityEvent : public Event {
public:
    static constexpr std::string_view AVAILABILITY = "videoAvailability";
    explicit VideoAvailabilityEvent(bool available) : Event(AVAILABILITY), available_(available) {}
    bool available() const { return available_; }

private:
    bool available_;
};

// The device's hardware video: its planes and the streams they show. Reports its availability with
// a VideoAvailabilityEvent on the event thread whenever it changes (first when the player is ready).
class VideoService : public EventDispatcher {
public:
    virtual bool isAvailable() const = 0;
    // Empty when there is no hardware video plane.
    virtual std::vector<VideoPlane*> planes() = 0;
    // A stream for progressive download; null when the player cannot make one.
    virtual std::shared_ptr<VideoStream> createStream() = 0;
};

}  // namespace halvane::runtime
