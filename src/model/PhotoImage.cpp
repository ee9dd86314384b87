/*
 * Reads and writes one rendition's address and size. Service and local data share their keys, so
 * the local readers simply forward to the service ones.
 */
#include "model/PhotoImage.h"

#include "model/SafeJson.h"

namespace halvane {

void PhotoImage::loadInstagramJSON(const nlohmann::json& photoImageData) {
    url = safejson::text(photoImageData, "url");
    width = safejson::integer(photoImageData, "width");
    height = safejson::integer(photoImageData, "height");
}

// The local record uses the same keys as the service's image object.
void PhotoImage::fromJSON(const nlohmann::json& json) { loadInstagramJSON(json); }

nlohmann::json PhotoImage::toJSON() const { return {{"url", url}, {"width", width}, {"height", height}}; }

std::optional<PhotoImage> PhotoImage::fromInstagramJSON(const nlohmann::json& photoImageData) {
    PhotoImage image;
    image.loadInstagramJSON(photoImageData);
    // The address decides whether a rendition exists: an object with only a width of 150 gives
    // none. Callers can therefore pass the empty object that stands for a missing member.
    if (image.url.empty()) return std::nullopt;
    return image;
}

std::optional<PhotoImage> PhotoImage::fromLocalJSON(const nlohmann::json& json) { return fromInstagramJSON(json); }

}  // namespace halvane
