#pragma once

#include "model/PhotoStream.h"
#include "service/ServiceError.h"

namespace halvane {

// A hashtag: its recent photos and its media count. `id` is the tag's name without "#".
// Dispatches TagEvent besides the stream's notices.
class Tag : public PhotoStream {
public:
    Tag();
    explicit Tag(std::string tagID) : Tag() { id = std::move(tagID); }

    int photoCount = 0;
    // False where the service keeps no total of a tag's posts: the count is then not shown.
    bool photoCountKnown = false;
    bool loadedTagDetails = false;
    bool refreshTagDetails = false;

    void loadTagDetails();
    bool isLoadingTagDetails() const { return loadingTagDetails_; }

private:
    void onDetailsLoaded(const TagInfo& details);
    void onDetailsFailed(const ServiceError* failure);

    bool loadingTagDetails_ = false;
};

}  // namespace halvane
