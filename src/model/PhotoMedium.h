#pragma once

#include "model/PhotoImage.h"
#include "service/Posts.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// One picture or video of a post: its three stills, the file a player plays, its blurhash and
// its alt text.
struct PhotoMedium {
    enum class Kind { Image, Video, Gifv };

    Kind kind = Kind::Image;
    std::optional<PhotoImage> thumbnail;
    std::optional<PhotoImage> lowResolution;
    std::optional<PhotoImage> standardResolution;
    std::optional<PhotoImage> video;  // videos and gifvs only
    std::string blurhash;
    std::string altText;

    bool isVideo() const { return kind != Kind::Image; }

    // A medium of a service's post; none for a sound or a medium of a kind not known. A service
    // with a thumbnail of its own gives each still as it is; one that gives only a preview and a
    // full picture (or one of them) fills all three with the nearest size.
    static std::optional<PhotoMedium> fromMediaItem(const MediaItem& item);

    // The local record of a medium after a post's first (the first lives in the photo's own keys).
    static PhotoMedium fromLocalJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;
    void appendJSONText(std::string& out) const;

    static std::string_view kindName(Kind kind);
    static Kind kindNamed(std::string_view name);

    bool operator==(const PhotoMedium&) const = default;
};

// Appends `,"key":{image}` or `,"key":null`, as the stored users' writer writes renditions.
void appendPhotoImageJSONText(std::string& out, std::string_view key, const std::optional<PhotoImage>& image);

}  // namespace halvane
