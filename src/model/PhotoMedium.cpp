#include "model/PhotoMedium.h"

#include "service/SafeJson.h"

namespace halvane {
namespace {

// The first of the files that has an address.
std::optional<PhotoImage> firstOf(std::initializer_list<const std::optional<MediaFile>*> files) {
    for (const auto* file : files)
        if (auto image = PhotoImage::fromMediaFile(*file)) return image;
    return std::nullopt;
}

nlohmann::json imageJSON(const std::optional<PhotoImage>& image) {
    return image ? image->toJSON() : nlohmann::json(nullptr);
}

}  // namespace

std::optional<PhotoMedium> PhotoMedium::fromMediaItem(const MediaItem& item) {
    PhotoMedium medium;
    switch (item.kind) {
        case MediaItem::Kind::Image: medium.kind = Kind::Image; break;
        case MediaItem::Kind::Video: medium.kind = Kind::Video; break;
        case MediaItem::Kind::Gifv: medium.kind = Kind::Gifv; break;
        case MediaItem::Kind::Audio:
        case MediaItem::Kind::Unknown: return std::nullopt;
    }
    if (item.thumbnail) {
        // A service with stills of its own at each size: each is taken as it is, or missing.
        medium.thumbnail = PhotoImage::fromMediaFile(item.thumbnail);
        medium.lowResolution = PhotoImage::fromMediaFile(item.preview);
        medium.standardResolution = PhotoImage::fromMediaFile(item.full);
    } else {
        medium.thumbnail = firstOf({&item.preview, &item.full});
        medium.lowResolution = firstOf({&item.preview, &item.full});
        medium.standardResolution = firstOf({&item.full, &item.preview});
    }
    if (medium.isVideo()) medium.video = PhotoImage::fromMediaFile(item.playable);
    medium.blurhash = item.blurhash;
    medium.altText = item.altText;
    return medium;
}

std::string_view PhotoMedium::kindName(Kind kind) {
    switch (kind) {
        case Kind::Video: return "video";
        case Kind::Gifv: return "gifv";
        case Kind::Image: break;
    }
    return "image";
}

PhotoMedium::Kind PhotoMedium::kindNamed(std::string_view name) {
    if (name == "video") return Kind::Video;
    if (name == "gifv") return Kind::Gifv;
    return Kind::Image;
}

PhotoMedium PhotoMedium::fromLocalJSON(const nlohmann::json& json) {
    PhotoMedium medium;
    medium.kind = kindNamed(safejson::text(json, "kind"));
    medium.thumbnail = PhotoImage::fromLocalJSON(safejson::object(json, "thumbnail"));
    medium.lowResolution = PhotoImage::fromLocalJSON(safejson::object(json, "lowResolution"));
    medium.standardResolution = PhotoImage::fromLocalJSON(safejson::object(json, "standardResolution"));
    if (medium.isVideo()) medium.video = PhotoImage::fromLocalJSON(safejson::object(json, "videoStandardResolution"));
    medium.blurhash = safejson::text(json, "blurhash");
    medium.altText = safejson::text(json, "altText");
    return medium;
}

nlohmann::json PhotoMedium::toJSON() const {
    nlohmann::json json = {{"kind", kindName(kind)},
                           {"thumbnail", imageJSON(thumbnail)},
                           {"lowResolution", imageJSON(lowResolution)},
                           {"standardResolution", imageJSON(standardResolution)},
                           {"blurhash", blurhash},
                           {"altText", altText}};
    if (isVideo()) json["videoStandardResolution"] = imageJSON(video);
    return json;
}

void appendPhotoImageJSONText(std::string& out, std::string_view key, const std::optional<PhotoImage>& image) {
    out += ",\"";
    out += key;  // our own keys need no escaping
    out += "\":";
    if (!image) {
        out += "null";
        return;
    }
    out += "{\"url\":";
    safejson::appendQuoted(out, image->url);
    out += ",\"width\":";
    out += std::to_string(image->width);
    out += ",\"height\":";
    out += std::to_string(image->height);
    out += '}';
}

void PhotoMedium::appendJSONText(std::string& out) const {
    out += "{\"kind\":\"";
    out += kindName(kind);
    out += '"';
    appendPhotoImageJSONText(out, "thumbnail", thumbnail);
    appendPhotoImageJSONText(out, "lowResolution", lowResolution);
    appendPhotoImageJSONText(out, "standardResolution", standardResolution);
    out += ",\"blurhash\":";
    safejson::appendQuoted(out, blurhash);
    out += ",\"altText\":";
    safejson::appendQuoted(out, altText);
    if (isVideo()) appendPhotoImageJSONText(out, "videoStandardResolution", video);
    out += '}';
}

}  // namespace halvane
