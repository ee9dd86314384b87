#include "model/PhotoImage.h"

#include "service/SafeJson.h"

namespace halvane {

void PhotoImage::fromJSON(const nlohmann::json& json) {
    url = safejson::text(json, "url");
    width = safejson::integer(json, "width");
    height = safejson::integer(json, "height");
}

nlohmann::json PhotoImage::toJSON() const { return {{"url", url}, {"width", width}, {"height", height}}; }

std::optional<PhotoImage> PhotoImage::fromMediaFile(const std::optional<MediaFile>& file) {
    if (!file || file->url.empty()) return std::nullopt;
    return PhotoImage{file->url, file->width, file->height};
}

std::optional<PhotoImage> PhotoImage::fromLocalJSON(const nlohmann::json& json) {
    PhotoImage image;
    image.fromJSON(json);
    if (image.url.empty()) return std::nullopt;
    return image;
}

}  // namespace halvane
