/*
 * Fetches a tag's photos and media count through the shared Instagram service. The photo stream
 * gets its loader in the constructor, while the details are requested on demand, and both outcomes
 * end in an event to the listeners.
 */
#include "model/Tag.h"

#include "model/SafeJson.h"
#include "model/TagEvent.h"
#include "service/Instagram.h"

namespace halvane {

Tag::Tag() {
    loadPhotosFunction = [](const std::string& id, InstagramCompleteHandler onComplete, InstagramErrorHandler onError,
                            std::optional<std::string> maxMediaID) {
        Instagram::instance().loadTagPhotos(id, std::move(onComplete), std::move(onError), std::move(maxMediaID));
    };
}

void Tag::loadTagDetails() {
    if (loadedTagDetails && !refreshTagDetails) {
        TagEvent event(TagEvent::DETAILS_LOADED);
        dispatchEvent(event);
        return;
    }
    // A call during a running request starts no second one; its caller hears the pending request's
    // event.
    if (loadingTagDetails_) return;
    loadingTagDetails_ = true;
    // The callbacks hold the tag weakly, so an answer that arrives after the tag is gone is
    // dropped.
    std::weak_ptr<Tag> weak = std::static_pointer_cast<Tag>(weak_from_this().lock());
    Instagram::instance().loadTagDetails(
        id,
        [weak](InstagramURLLoader& loader) {
            if (auto tag = weak.lock()) tag->onDetailsLoaded(loader.data);
        },
        [weak](InstagramURLLoader&, runtime::Event& failure) {
            if (auto tag = weak.lock()) tag->onDetailsFailed(&failure);
        });
}

void Tag::onDetailsLoaded(const nlohmann::json& answer) {
    const nlohmann::json* data = safejson::member(answer, "data");
    if (!data || !data->is_object()) {
        // An answer without a "data" object counts as a failure, with no error event to pass on.
        onDetailsFailed(nullptr);
        return;
    }
    photoCount = safejson::integer(*data, "media_count");
    loadedTagDetails = true;
    refreshTagDetails = false;
    // The flags are settled before dispatching, so a listener that calls loadTagDetails() again
    // sees the finished state.
    loadingTagDetails_ = false;
    TagEvent event(TagEvent::DETAILS_LOADED, std::static_pointer_cast<Tag>(shared_from_this()));
    dispatchEvent(event);
}

void Tag::onDetailsFailed(runtime::Event* failure) {
    loadingTagDetails_ = false;
    TagEvent event(TagEvent::DETAILS_LOAD_FAILED, nullptr, failure);
    dispatchEvent(event);
}

}  // namespace halvane
