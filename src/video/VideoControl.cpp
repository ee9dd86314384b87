#include "video/VideoControl.h"

#include "controls/MessageBox.h"

namespace halvane {

namespace {
std::unique_ptr<VideoControl> theInstance;
}

void VideoControl::initInstance() { theInstance = std::make_unique<VideoControl>(); }

void VideoControl::resetInstance() { theInstance.reset(); }

VideoControl* VideoControl::instance() { return theInstance.get(); }

bool VideoControl::isAnyVideoLoaded() { return theInstance && theInstance->isVideoLoaded(); }

bool VideoControl::loadVideo(std::string_view, int, int, int, int) {
    MessageBox::showMessage("Video is not available on your device", {}, {}, "OK", "");
    return false;
}

void VideoControl::closeVideo() {}

}  // namespace halvane
