#pragma once

#include "service/Posts.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace halvane {

// One rendition of a post: the address of the image or video file and its pixel size.
struct PhotoImage {
    std::string url;
    int width = 0;
    int height = 0;

    void fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    // A rendition of a service's media file, or read from a local image object; none when the
    // file or object is missing, null or has no address.
    static std::optional<PhotoImage> fromMediaFile(const std::optional<MediaFile>& file);
    static std::optional<PhotoImage> fromLocalJSON(const nlohmann::json& json);

    bool operator==(const PhotoImage&) const = default;
};

}  // namespace halvane
