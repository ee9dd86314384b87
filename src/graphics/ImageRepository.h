#pragma once

#include "graphics/BitmapTexture.h"
#include "graphics/ImageRepositoryItem.h"
#include "graphics/NegativeTexture.h"
#include "graphics/SmoothQuad.h"
#include "graphics/URLLoaderWithURL.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/pixels/ImageDecoder.h"
#include "runtime/textures/AssetManager.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class DiskCache;
class HttpClient;
class TaskQueue;
}  // namespace halvane::runtime

namespace halvane {

class LoaderWithURLLoader;

// The single owner of image memory. Every network image is downloaded once per address, decoded
// off the event thread and copied into one of two fixed pools of bitmaps, each with its own
// texture; a slot whose texture no control uses is recycled, least recently used first, by
// re-uploading into the same texture. It also loads the app's fixed pictures, holds the drawn
// film textures, and reports images the host says are gone ("ImageDeleted").
class ImageRepository : public runtime::EventDispatcher, public std::enable_shared_from_this<ImageRepository> {
public:
    static constexpr std::string_view IMAGE_REPOSITORY_READY = "imageRepositoryReady";
    static constexpr double MAXIMUM_NEGATIVE_SIZE_OF_SCREEN_RATIO = 0.75;
    // Icon buttons narrower than this use the small icon set.
    static constexpr int SMALL_ICONS_MAX_BUTTON_WIDTH = 96;

    using OnComplete = URLLoaderWithURL::OnComplete;
    using OnProgress = URLLoaderWithURL::OnProgress;

    struct Dependencies {
        runtime::HttpClient& http;
        // The event thread's queue: decoded images and pictures arrive through it.
        runtime::TaskQueue& tasks;
        // The stage (main window) size: the icon set and the drawn textures follow it.
        double stageWidth;
        double stageHeight;
        // Holds the general pictures, and the icon sets in small/ and large/.
        std::filesystem::path imagesDirectory = defaultImagesDirectory();
        int decoderThreads = 2;
        // The pictures kept on disk between runs, owned by the app; none: every picture is downloaded.
        // A picture is looked up there before it is downloaded, and a download that decoded is kept there.
        runtime::DiskCache* diskCache = nullptr;
    };

    // Needs Constants::initSizeConstants first (the corner band reads its height).
    static void initInstance(Dependencies dependencies);
    static ImageRepository& instance();
    static bool hasInstance();
    // Drops the instance; its downloads and decodings deliver nothing afterwards (tests).
    static void resetInstance();
    static std::filesystem::path defaultImagesDirectory();

    explicit ImageRepository(Dependencies dependencies);
    ~ImageRepository() override;

    // Delivers the texture of the image at url: inside this call when the image is held, later
    // otherwise, never when the download fails or is discarded. A second request for an address
    // that is downloading takes the callbacks over; the earlier requester is not called. The
    // receiver must lease the texture at once, or the slot may be overwritten. Returns the
    // request's number for discardURL; 0 when the image was delivered within the call.
    std::uint64_t getImageWithUrl(const std::string& url, OnComplete onComplete, OnProgress onProgress = {});
    // Cancels the running download of url, if any; its callbacks are never called. With the
    // number of a request, only while that request is the one waiting: a requester whose request
    // was taken over leaves the download to the one that waits now.
    void discardURL(const std::string& url, std::uint64_t request = 0);

    // Forgets the disk cache's copy of url (the host says the image is gone).
    void dropCachedImage(const std::string& url);

    // Draws the strip background, the large negative and the new-photo square for the stage size.
    void buildNegativeBackgroundTexture();
    // The strip background and the new-photo square alone, which the main list needs at once.
    void buildStripNegativeTextures();
    // The photo-stream screen's large negative alone, which can wait until a screen is to show it.
    void buildUserViewNegativeTexture();
    // The plate of that size; the first request of a size fixes its colour (0xRRGGBB).
    std::shared_ptr<runtime::Texture> getStripNegativeUserNameBackground(int width, int height, std::uint32_t color);

    bool isReady() const { return ready_; }
    bool usesSmallIcons() const { return smallIcons_; }
    const std::vector<std::unique_ptr<ImageRepositoryItem>>& smallBitmaps() const { return smallBitmaps_; }
    const std::vector<std::unique_ptr<ImageRepositoryItem>>& largeBitmaps() const { return largeBitmaps_; }
    // Downloads in progress, at most one per address.
    const std::vector<std::shared_ptr<URLLoaderWithURL>>& loaders() const { return loaders_; }
    // Images being decoded (downloaded, not yet delivered).
    int decodingCount() const { return decoding_; }

    const int smallBitmapMaxSize = 256;
    const int maxNumberOfSmallBitmaps = 100;
    const int maxNumberOfLargeBitmaps = 8;
    // Images decoded for each pool; the shell resets them when the app becomes active.
    int loadedSmallBitmapsCount = 0;
    int loadedLargeBitmapsCount = 0;

    std::shared_ptr<runtime::Texture> loadingTexture;
    std::shared_ptr<runtime::Texture> loadingDarkTexture;
    std::shared_ptr<runtime::Texture> progressBarTexture;
    std::shared_ptr<runtime::Texture> playTexture;
    std::shared_ptr<runtime::Texture> playButtonTexture;
    std::shared_ptr<runtime::Texture> buttonPressedTexture;
    std::shared_ptr<runtime::Texture> likeTexture;
    std::shared_ptr<runtime::Texture> unlikeTexture;
    std::shared_ptr<runtime::Texture> commentTexture;
    std::shared_ptr<runtime::Texture> searchTexture;
    std::shared_ptr<runtime::Texture> backTexture;
    std::shared_ptr<runtime::Texture> refreshTexture;
    std::shared_ptr<runtime::Texture> logoutTexture;
    std::shared_ptr<runtime::Texture> cornerBackButtonTexture;

    std::optional<NegativeTexture> stripNegativeBackgroundTexture;
    std::optional<NegativeTexture> userViewNegativeBackgrounTexture;
    std::shared_ptr<runtime::Texture> stripNegativeNewPhotoIndicator;
    std::vector<SmoothQuad> stripNegativeUserNameBackgrounds;

private:
    void loadFixedTextures();
    void onFixedTexturesLoaded();
    std::shared_ptr<URLLoaderWithURL> addLoader(const std::string& url, OnComplete onComplete, OnProgress onProgress,
                                                std::uint64_t request);
    void lookUpOnDisk(const std::shared_ptr<URLLoaderWithURL>& loader);
    void onCachedDecodeFailed(LoaderWithURLLoader& decoding);
    URLLoaderWithURL* findLoader(const std::string& url) const;
    void removeLoader(const URLLoaderWithURL* loader);
    void onDownloadComplete(const std::shared_ptr<URLLoaderWithURL>& loader);
    void onDownloadFailed(const std::shared_ptr<URLLoaderWithURL>& loader);
    void onDecoded(LoaderWithURLLoader& decoder, runtime::Bitmap bitmap);
    ImageRepositoryItem* chooseSlot(std::vector<std::unique_ptr<ImageRepositoryItem>>& pool, int limit, int width);
    void reportError(std::string_view eventName, const std::exception& error);

    Dependencies dependencies_;
    runtime::ImageDecoder decoder_;
    runtime::AssetManager assetManager_;
    std::vector<std::unique_ptr<ImageRepositoryItem>> smallBitmaps_;
    std::vector<std::unique_ptr<ImageRepositoryItem>> largeBitmaps_;
    std::vector<std::shared_ptr<URLLoaderWithURL>> loaders_;
    std::vector<runtime::SubscriptionBag> loaderSubscriptions_;  // parallel to loaders_
    std::uint64_t accessClock_ = 0;
    std::uint64_t lastRequest_ = 0;
    int decoding_ = 0;
    bool smallIcons_ = true;
    bool ready_ = false;
};

}  // namespace halvane
