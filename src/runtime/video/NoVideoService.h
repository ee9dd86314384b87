#pragma once

#include "runtime/video/VideoPlane.h"

#include <memory>
#include <vector>

namespace halvane::runtime {

// A device without hardware video: never available, no plane, no stream.
class NoVideoService final : public VideoService {
public:
    bool isAvailable() const override { return false; }
    std::vector<VideoPlane*> planes() override { return {}; }
    std::shared_ptr<VideoStream> createStream() override { return nullptr; }
};

}  // namespace halvane::runtime
