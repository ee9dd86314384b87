#pragma once

#include "photoservice/ServiceContext.h"
#include "photoservice/VideoLibrary.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace halvane::photoservice {

// The image and video host under /media/.
class MediaHost {
public:
    // With prepareVideos the video files are made at once on a worker, so that the first play
    // does not wait for ffmpeg (they are kept in the folder for later runs).
    MediaHost(ServiceContext& context, std::filesystem::path videoDirectory, bool prepareVideos = false);
    ~MediaHost();
    void handle(const httplib::Request& request, httplib::Response& response);
    void stop();

    void setOverride(const std::string& path, const ImageOverride& answer);

    // For the media of the other dialects, served at their own addresses: a test's override of the
    // address (false when there is none), a generated picture, a video of the given frame size.
    bool sendOverride(const std::string& path, httplib::Response& response);
    void sendPicture(httplib::Response& response, const std::string& path, int width, int height, std::uint64_t key,
                     bool profile);
    void sendVideo(httplib::Response& response, int size);
    void sendMissing(httplib::Response& response);
    void clearOverrides();

    // As on a real host, a few seeded videos have lost their file and answer 404: one in eleven
    // (by sequence number). Posts made later keep theirs.
    static bool hasLostVideoFile(std::int64_t seq, int seededPosts) { return seq <= seededPosts && seq % 11 == 0; }

private:
    std::shared_ptr<const std::string> cachedImage(const std::string& path, int size, std::uint64_t key, bool profile);
    std::shared_ptr<const std::string> cachedImage(const std::string& path, int width, int height, std::uint64_t key,
                                                   bool profile);
    void sendImage(httplib::Response& response, std::shared_ptr<const std::string> bytes, const char* type);
    void sendXmlError(httplib::Response& response, int status, const char* code, const char* message);

    ServiceContext& context_;
    VideoLibrary videos_;
    std::thread preparing_;

    std::mutex overridesMutex_;
    std::map<std::string, ImageOverride> overrides_;

    // Recently served images, bounded by their total size.
    static constexpr std::size_t kCacheBytes = 64 * 1024 * 1024;
    std::mutex cacheMutex_;
    std::list<std::pair<std::string, std::shared_ptr<const std::string>>> cacheOrder_;
    std::unordered_map<std::string, decltype(cacheOrder_)::iterator> cacheIndex_;
    std::size_t cacheSize_ = 0;
};

}  // namespace halvane::photoservice
