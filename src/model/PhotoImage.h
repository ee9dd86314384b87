#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace halvane {

// One rendition of a post: the address of the image or video file and its pixel size.
struct PhotoImage {
    std::string url;
    int width = 0;
    int height = 0;

    void loadInstagramJSON(const nlohmann::json& photoImageData);
    void fromJSON(const nlohmann::json& json);
    nlohmann::json toJSON() const;

    // A rendition read from a service or local image object; none when the object is missing, null
    // or has no address.
    static std::optional<PhotoImage> fromInstagramJSON(const nlohmann::json& photoImageData);
    static std::optional<PhotoImage> fromLocalJSON(const nlohmann::json& json);

    bool operator==(const PhotoImage&) const = default;
};

}  // namespace halvane
