#pragma once

#include <memory>

namespace halvane {

class PhotoStream;

// One strip row of a list of strips: the stream shown and the strip's sideways offset, saved while
// the list is hidden and handed back to the first renderer bound to the row afterwards.
struct PhotoStreamsListPhotoStreamItem {
    std::shared_ptr<PhotoStream> photoStream;
    int horizontalScrollPosition = 0;
};

}  // namespace halvane
