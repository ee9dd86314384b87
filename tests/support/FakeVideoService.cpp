/*
 * Stands in for the device's video: streams record the calls they get, and statuses, render states
 * and availability go out as events.
 */
#include "support/FakeVideoService.h"

namespace halvane::test {

void FakeVideoStream::close() {
    if (closed) return;
    calls.push_back("close");
    // Has to come before the flag is set, because report() drops everything once the stream is
    // closed.
    if (reportOnClose) report(*reportOnClose);
    closed = true;
}

void FakeVideoStream::report(runtime::VideoStreamStatus status) {
    if (closed) return;
    runtime::VideoStreamStatusEvent event(status, "test");
    dispatchEvent(event);
}

void FakeVideoPlane::attachStream(std::shared_ptr<runtime::VideoStream> stream) {
    attached = std::move(stream);
    if (attached) ++attachments;
}

void FakeVideoPlane::reportRenderState() {
    runtime::VideoPlaneEvent event(runtime::VideoPlaneEvent::RENDER_STATE);
    dispatchEvent(event);
}

std::vector<runtime::VideoPlane*> FakeVideoService::planes() {
    if (!available_) return {};
    return {&plane};
}

std::shared_ptr<runtime::VideoStream> FakeVideoService::createStream() {
    streams.push_back(std::make_shared<FakeVideoStream>());
    return streams.back();
}

void FakeVideoService::setAvailable(bool available) {
    // The flag changes before the event goes out, so a listener that asks for planes() already
    // gets the new answer.
    available_ = available;
    runtime::VideoAvailabilityEvent event(available);
    dispatchEvent(event);
}

}  // namespace halvane::test
