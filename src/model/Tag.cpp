/*
 * Loads a hashtag's posts and its post total through PhotoBackend and tells listeners of the total
 * by TagEvent. The constructor installs the function that requests a page of posts. loadTagDetails
 * sends one request at a time, and its reply ends in onDetailsLoaded or onDetailsFailed; both
 * clear the loading flag so that a later call can ask again.
 */
#include "model/Tag.h"

#include "model/TagEvent.h"
#include "service/PhotoBackend.h"

namespace halvane {

Tag::Tag() {
    loadPhotosFunction = [](const std::string& id, std::optional<Cursor> cursor, Reply<Page<PostRecord>> onPage,
                            Fail onError) {
        PhotoBackend::instance().tagPosts(id, std::move(cursor), std::move(onPage), std::move(onError));
    };
}

void Tag::loadTagDetails() {
    if (loadedTagDetails && !refreshTagDetails) {
        TagEvent event(TagEvent::DETAILS_LOADED);
        dispatchEvent(event);
        return;
    }
    if (loadingTagDetails_) return;
    loadingTagDetails_ = true;
    // The replies hold the tag weakly, so a request does not keep it alive; once the tag is gone
    // they do nothing.
    std::weak_ptr<Tag> weak = std::static_pointer_cast<Tag>(weak_from_this().lock());
    PhotoBackend::instance().tag(
        id,
        [weak](const TagInfo& details) {
            if (auto tag = weak.lock()) tag->onDetailsLoaded(details);
        },
        [weak](const ServiceError& failure) {
            if (auto tag = weak.lock()) tag->onDetailsFailed(&failure);
        });
}

void Tag::onDetailsLoaded(const TagInfo& details) {
    photoCount = details.postCount.value_or(0);
    photoCountKnown = details.postCount.has_value();
    loadedTagDetails = true;
    refreshTagDetails = false;
    loadingTagDetails_ = false;
    TagEvent event(TagEvent::DETAILS_LOADED, std::static_pointer_cast<Tag>(shared_from_this()));
    dispatchEvent(event);
}

void Tag::onDetailsFailed(const ServiceError* failure) {
    loadingTagDetails_ = false;
    TagEvent event(TagEvent::DETAILS_LOAD_FAILED, nullptr, failure);
    dispatchEvent(event);
}

}  // namespace halvane
