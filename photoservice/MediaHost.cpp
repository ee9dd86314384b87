/*
 * Answers requests under /media/ with JPEGs drawn on demand and with MP4 bytes from the video
 * library. handle tries a test's override of the path first, then the method check, then profile
 * pictures, then renditions of posts; whatever matches nothing gets an XML error. Pictures pass
 * through cachedImage, a least-recently-used store keyed by path. Overrides and cache have a mutex
 * each, and no method here holds both. A worker thread may prepare videos from construction on,
 * and stop has to join it before the object goes.
 */
#include "photoservice/MediaHost.h"

#include "photoservice/HttpUtil.h"
#include "photoservice/ImageGenerator.h"

#include <algorithm>
#include <cctype>

namespace halvane::photoservice {

namespace {
struct Rendition {
    const char* name;
    int size;
};
constexpr Rendition kImageRenditions[] = {{"thumbnail", 150}, {"low_resolution", 306}, {"standard_resolution", 612}};
constexpr Rendition kVideoRenditions[] = {{"low_bandwidth", 480}, {"low_resolution", 480}, {"standard_resolution", 640}};
constexpr int kProfilePictureSize = 150;

std::string randomUpperHex(std::size_t bytes) {
    auto text = randomHex(bytes);
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
}  // namespace

MediaHost::MediaHost(ServiceContext& context, std::filesystem::path videoDirectory, bool prepareVideos)
    : context_(context), videos_(std::move(videoDirectory)) {
    if (prepareVideos) {
        // The worker uses videos_ through this, so it starts in the constructor's body, when all
        // members exist. The bytes it gets back are dropped; only what the library keeps of them
        // matters.
        preparing_ = std::thread([this] {
            for (const auto& r : kVideoRenditions) videos_.video(r.size);
        });
    }
}

MediaHost::~MediaHost() { stop(); }

void MediaHost::stop() {
    // Cancelling comes before joining, so the worker is told to give up before this thread waits
    // for it. joinable is false without a worker or after an earlier join, which lets the
    // destructor call this again.
    videos_.cancel();
    if (preparing_.joinable()) preparing_.join();
}

void MediaHost::setOverride(const std::string& path, const ImageOverride& answer) {
    std::lock_guard guard(overridesMutex_);
    overrides_[path] = answer;
}

void MediaHost::clearOverrides() {
    std::lock_guard guard(overridesMutex_);
    overrides_.clear();
}

void MediaHost::sendXmlError(httplib::Response& response, int status, const char* code, const char* message) {
    response.status = status;
    response.set_content(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>") + code +
                             "</Code><Message>" + message + "</Message><RequestId>" + randomUpperHex(8) +
                             "</RequestId><HostId>" + randomHex(24) + "</HostId></Error>",
                         "application/xml");
}

void MediaHost::sendImage(httplib::Response& response, std::shared_ptr<const std::string> bytes, const char* type) {
    // An empty string is how generateJpeg reports a failed encoding, so that failure reaches the
    // client as a missing key.
    if (!bytes || bytes->empty()) return sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");
    // The status stays unset so that the server answers a Range request with 206.
    response.set_header("Cache-Control", "max-age=31536000");
    // The bytes are copied into the response, so the cached string stays shared and unchanged.
    response.set_content(*bytes, type);
}

std::shared_ptr<const std::string> MediaHost::cachedImage(const std::string& path, int size, std::uint64_t key,
                                                          bool profile) {
    return cachedImage(path, size, size, key, profile);
}

std::shared_ptr<const std::string> MediaHost::cachedImage(const std::string& path, int width, int height,
                                                          std::uint64_t key, bool profile) {
    {
        std::lock_guard guard(cacheMutex_);
        // The path alone is the cache key: size, key and profile must follow from it, or a caller
        // gets the picture drawn for an earlier request. On a hit, splice moves the node to the
        // front without invalidating the iterator kept in cacheIndex_.
        if (auto found = cacheIndex_.find(path); found != cacheIndex_.end()) {
            cacheOrder_.splice(cacheOrder_.begin(), cacheOrder_, found->second);
            return found->second->second;
        }
    }
    // Drawn outside the lock: two first requests for one image may both draw it, which is harmless.
    auto bytes = std::make_shared<const std::string>(
        generateJpeg(width, height, key, profile ? ImageKind::ProfilePicture : ImageKind::Photo));
    // A failed drawing is not cached, so the next request tries again.
    if (bytes->empty()) return bytes;
    std::lock_guard guard(cacheMutex_);
    // Another thread may have stored the path while this one was drawing. A second node would
    // count its size twice and leave the first without an index entry.
    if (cacheIndex_.count(path)) return bytes;
    cacheOrder_.emplace_front(path, bytes);
    cacheIndex_[path] = cacheOrder_.begin();
    cacheSize_ += bytes->size();
    // Evicts from the least recently used end. With 67,000,000 bytes held, a new image of 200,000
    // makes 67,200,000, above the limit of 67,108,864, so old ones go until the sum fits. An image
    // larger than the limit evicts itself too, yet is still returned, as bytes shares ownership.
    while (cacheSize_ > kCacheBytes && !cacheOrder_.empty()) {
        cacheSize_ -= cacheOrder_.back().second->size();
        // The index entry goes first, as its key is read from the node that pop_back destroys.
        cacheIndex_.erase(cacheOrder_.back().first);
        cacheOrder_.pop_back();
    }
    return bytes;
}

bool MediaHost::sendOverride(const std::string& path, httplib::Response& response) {
    std::lock_guard guard(overridesMutex_);
    auto found = overrides_.find(path);
    if (found == overrides_.end()) return false;
    response.status = found->second.status;
    response.set_content(found->second.body, found->second.contentType);
    return true;
}

void MediaHost::sendPicture(httplib::Response& response, const std::string& path, int width, int height,
                            std::uint64_t key, bool profile) {
    sendImage(response, cachedImage(path, width, height, key, profile), "image/jpeg");
}

void MediaHost::sendVideo(httplib::Response& response, int size) { sendImage(response, videos_.video(size), "video/mp4"); }

void MediaHost::sendMissing(httplib::Response& response) {
    sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");
}

void MediaHost::handle(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    {
        // Overrides answer whatever the method is. The block ends the lock before any drawing
        // starts.
        std::lock_guard guard(overridesMutex_);
        if (auto found = overrides_.find(path); found != overrides_.end()) {
            response.status = found->second.status;
            response.set_content(found->second.body, found->second.contentType);
            return;
        }
    }
    if (request.method != "GET" && request.method != "HEAD")
        return sendXmlError(response, 405, "MethodNotAllowed", "The specified method is not allowed against this resource.");

    // /media/profile/<user id>.jpg
    constexpr std::string_view profilePrefix = "/media/profile/";
    // The length test demands at least one character between prefix and suffix.
    // "/media/profile/42.jpg" has 21 characters, so 21 - 15 - 4 leaves the two of "42".
    if (path.rfind(profilePrefix, 0) == 0 && path.size() > profilePrefix.size() + 4 &&
        path.compare(path.size() - 4, 4, ".jpg") == 0) {
        auto id = parseId(path.substr(profilePrefix.size(), path.size() - profilePrefix.size() - 4));
        if (!id || !context_.store->user(*id))
            return sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");
        return sendImage(response, cachedImage(path, kProfilePictureSize, static_cast<std::uint64_t>(*id), true),
                         "image/jpeg");
    }

    // /media/<media id>/<rendition>.<jpg|mp4>
    constexpr std::string_view prefix = "/media/";
    // For "/media/X/thumbnail.jpg" slash is 8 and dot is 18, giving "X", "thumbnail" and "jpg".
    // The substr calls rely on the checks below having ruled out npos and a dot before the slash.
    auto slash = path.find('/', prefix.size());
    auto dot = path.rfind('.');
    if (path.rfind(prefix, 0) != 0 || slash == std::string::npos || dot == std::string::npos || dot < slash)
        return sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");
    std::string mediaId = path.substr(prefix.size(), slash - prefix.size());
    std::string rendition = path.substr(slash + 1, dot - slash - 1);
    std::string extension = path.substr(dot + 1);
    auto num = parseMediaNum(mediaId);
    if (!num) return sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");
    // Tested before the lookup, so a deleted post answers 403 and not the 404 of an unknown one.
    if (context_.store->isDeleted(*num)) return sendXmlError(response, 403, "AccessDenied", "Access Denied");
    auto media = context_.store->media(*num);
    // The id is formatted again and compared as a whole, so a right number with a wrong owner or
    // another spelling is not found.
    if (!media || formatMediaId(media->num, media->owner) != mediaId)
        return sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");

    if (extension == "jpg") {
        // All sizes of a post share the key made from its id. Videos get these JPEGs too, since
        // isVideo is not asked here.
        for (const auto& r : kImageRenditions)
            if (rendition == r.name) return sendImage(response, cachedImage(path, r.size, hashKey(mediaId), false), "image/jpeg");
    } else if (extension == "mp4" && media->isVideo && !hasLostVideoFile(media->seq, context_.seedInfo.postCount)) {
        // Only the frame size selects the bytes, so posts share their videos.
        for (const auto& r : kVideoRenditions)
            if (rendition == r.name) return sendImage(response, videos_.video(r.size), "video/mp4");
    }
    sendXmlError(response, 404, "NoSuchKey", "The specified key does not exist.");
}

}  // namespace halvane::photoservice
