/*
 * Hands out pictures by URL from two bounded pools of slots, one for small and one for large
 * pictures, fetching what they lack from the disk cache or the network. A request is answered from
 * a pool, takes over a waiting loader for the same URL, or adds a loader; the bytes are then
 * decoded, and onDecoded() puts the picture in a slot and calls the requester. Access stamps from
 * one clock decide which slot is reused when a pool is full. The app's fixed textures are loaded
 * from construction on, and an event tells when they can be used.
 */
#include "graphics/ImageRepository.h"

#include "app/Analytics.h"
#include "app/Constants.h"
#include "graphics/CornerBandTexture.h"
#include "graphics/ImageRepositoryEvent.h"
#include "graphics/LoaderWithURLLoader.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Log.h"
#include "runtime/net/HttpClient.h"
#include "runtime/store/DiskCache.h"

#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>

namespace halvane {
void ImageRepository::initInstance(Dependencies dependencies) {
    resetInstance();
    // The repository has to be owned by a shared_ptr: the disk and decoder calls are given
    // weak_from_this(), which would be empty otherwise.
    runtime::AppContext::current().set(std::make_shared<ImageRepository>(std::move(dependencies)));
}

ImageRepository& ImageRepository::instance() {
    auto* repository = runtime::AppContext::current().find<ImageRepository>();
    if (!repository) throw std::logic_error("ImageRepository::initInstance has not been called");
    return *repository;
}

bool ImageRepository::hasInstance() { return runtime::AppContext::current().find<ImageRepository>() != nullptr; }

void ImageRepository::resetInstance() { runtime::AppContext::current().erase<ImageRepository>(); }

std::filesystem::path ImageRepository::defaultImagesDirectory() {
    return std::filesystem::path(HALVANE_ASSETS_DIR) / "images";
}

ImageRepository::ImageRepository(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      decoder_(dependencies_.tasks, dependencies_.decoderThreads),
      assetManager_(decoder_) {
    // Settled before loadFixedTextures(), which reads it to choose the icon folder.
    smallIcons_ = Constants::STAGE_WIDTH_TO_BUTTON_WIDTH_RATIO * dependencies_.stageWidth < SMALL_ICONS_MAX_BUTTON_WIDTH;
    loadFixedTextures();
    cornerBackButtonTexture = CornerBandTexture::buildTexture();
}

ImageRepository::~ImageRepository() = default;

void ImageRepository::loadFixedTextures() {
    const auto& folder = dependencies_.imagesDirectory;
    for (const char* name : {"Loading", "LoadingDark", "ProgressBar", "Play", "PlayButton"}) {
        assetManager_.enqueue(name, folder / (std::string(name) + ".png"));
    }
    const auto icons = folder / (smallIcons_ ? "small" : "large");
    for (const char* name : {"ButtonPressed", "Like", "Unlike", "Comment", "Search", "Back", "Refresh", "Logout"}) {
        assetManager_.enqueue(name, icons / (std::string(name) + ".png"));
    }
    // The textures are published together once the ratio reaches 1, not one by one as they load.
    assetManager_.loadQueue([this](double ratio) {
        if (ratio >= 1) onFixedTexturesLoaded();
    });
}

void ImageRepository::onFixedTexturesLoaded() {
    auto texture = [this](std::string_view name) { return assetManager_.getTexture(name); };
    loadingTexture = texture("Loading");
    loadingDarkTexture = texture("LoadingDark");
    progressBarTexture = texture("ProgressBar");
    playTexture = texture("Play");
    playButtonTexture = texture("PlayButton");
    buttonPressedTexture = texture("ButtonPressed");
    likeTexture = texture("Like");
    unlikeTexture = texture("Unlike");
    commentTexture = texture("Comment");
    searchTexture = texture("Search");
    backTexture = texture("Back");
    refreshTexture = texture("Refresh");
    logoutTexture = texture("Logout");
    // Set after the last texture field and before the event, so a listener finds the repository
    // complete.
    ready_ = true;
    dispatchEventWith(IMAGE_REPOSITORY_READY);
}

// Returns 0 when a pool held the picture, in which case onComplete has already run before the
// return. Otherwise the result is the request number that discardURL() compares.
std::uint64_t ImageRepository::getImageWithUrl(const std::string& url, OnComplete onComplete, OnProgress onProgress) {
    for (auto* pool : {&smallBitmaps_, &largeBitmaps_}) {
        for (auto& item : *pool) {
            if (item->url != url) continue;
            // Makes this the newest slot, so chooseSlot() reuses it after the ones not asked for
            // since.
            item->markAccessed(++accessClock_);
            if (onComplete) onComplete(url, item->bitmapTexture);
            return 0;
        }
    }
    const std::uint64_t request = ++lastRequest_;
    if (URLLoaderWithURL* running = findLoader(url)) {
        // The new callbacks replace the old ones. If request 7 waits for a URL and request 8 asks
        // for the same, one download goes on, only 8 is called back, and discarding with number 7
        // leaves it running.
        running->onComplete = std::move(onComplete);
        running->onProgress = std::move(onProgress);
        running->request = request;
        // Reports the bytes so far at once, so the new requester need not wait for the next
        // progress event to show a state.
        if (running->onProgress) running->onProgress(url, running->bytesLoaded(), running->bytesTotal());
        return request;
    }

    auto loader = addLoader(url, std::move(onComplete), std::move(onProgress), request);
    if (dependencies_.diskCache) {
        lookUpOnDisk(loader);
    } else {
        loader->load(runtime::HttpRequest::get(url));
    }
    return request;
}

// Registers a loader without starting it; the caller then chooses between a disk lookup and a
// download.
std::shared_ptr<URLLoaderWithURL> ImageRepository::addLoader(const std::string& url, OnComplete onComplete,
                                                             OnProgress onProgress, std::uint64_t request) {
    auto loader = std::make_shared<URLLoaderWithURL>(dependencies_.http, std::move(onComplete), std::move(onProgress));
    loader->request = request;
    // findLoader() matches by URL, so the loader needs its URL before anything is loaded.
    loader->reserve(url);
    runtime::SubscriptionBag subscriptions;
    // The listeners belong to the loader itself, so they capture a plain pointer; a shared_ptr
    // there would make the loader keep itself alive. The handlers get a shared one through
    // shared_from_this(), which holds the loader while removeLoader() drops it from the list.
    URLLoaderWithURL* raw = loader.get();
    subscriptions += loader->addEventListener(runtime::HttpLoader::COMPLETE, [this, raw] {
        onDownloadComplete(std::static_pointer_cast<URLLoaderWithURL>(raw->shared_from_this()));
    });
    subscriptions += loader->addEventListener(runtime::HttpLoader::IO_ERROR, [this, raw] {
        onDownloadFailed(std::static_pointer_cast<URLLoaderWithURL>(raw->shared_from_this()));
    });
    subscriptions += loader->addEventListener<runtime::ProgressEvent>(
        runtime::HttpLoader::PROGRESS, [raw](runtime::ProgressEvent& event) {
            if (raw->onProgress) raw->onProgress(raw->url(), event.bytesLoaded, event.bytesTotal);
        });
    // Both vectors are indexed alike: entry i of one belongs to entry i of the other, so they must
    // grow and shrink together.
    loaders_.push_back(loader);
    loaderSubscriptions_.push_back(std::move(subscriptions));
    return loader;
}

// The download waits in loaders_ while the disk is asked, so a second request takes it over and a
// discard cancels it as it would a running one.
void ImageRepository::lookUpOnDisk(const std::shared_ptr<URLLoaderWithURL>& loader) {
    // Weak, so a lookup under way does not keep a discarded loader alive.
    std::weak_ptr<URLLoaderWithURL> weak = loader;
    dependencies_.diskCache->read(loader->url(), weak_from_this(), [this, weak](std::optional<std::string> bytes) {
        auto waiting = weak.lock();
        // Compares the loader itself and not just its URL, since after a discard a newer request
        // may have put another loader there for the same URL.
        if (!waiting || findLoader(waiting->url()) != waiting.get()) return;  // discarded meanwhile
        if (!bytes) {
            waiting->load(runtime::HttpRequest::get(waiting->url()));
            return;
        }
        removeLoader(waiting.get());
        auto decoding = std::make_shared<LoaderWithURLLoader>(waiting);
        // Counted before the decoding starts, so whichever callback comes finds its own increment
        // to take back.
        ++decoding_;
        decoding->loadCached(
            std::move(*bytes), decoder_, weak_from_this(),
            [this](LoaderWithURLLoader& done, runtime::Bitmap bitmap) { onDecoded(done, std::move(bitmap)); },
            [this](LoaderWithURLLoader& failed) { onCachedDecodeFailed(failed); });
    });
}

// A cached copy that passed its header check but does not decode is a miss: it goes, and the
// picture is downloaded for whoever still waits.
void ImageRepository::onCachedDecodeFailed(LoaderWithURLLoader& decoding) {
    --decoding_;
    const URLLoaderWithURL& stale = *decoding.urlLoader;
    dropCachedImage(stale.url());
    // Without onComplete nobody waits for the picture, and a loader already present for the URL
    // belongs to a newer request, which must not get a rival.
    if (!stale.onComplete || findLoader(stale.url())) return;
    // Goes straight to the network, as the stored copy has just been given up. The request number
    // is carried over, so the one the caller holds can still discard the new download.
    addLoader(stale.url(), stale.onComplete, stale.onProgress, stale.request)
        ->load(runtime::HttpRequest::get(stale.url()));
}

void ImageRepository::dropCachedImage(const std::string& url) {
    if (dependencies_.diskCache) dependencies_.diskCache->remove(url);
}

// Request 0 discards whatever loads for the URL; another number does so only while it is the
// latest request for it. Loaders leave the list before decoding, so a picture already being
// decoded is not called off here.
void ImageRepository::discardURL(const std::string& url, std::uint64_t request) {
    if (URLLoaderWithURL* running = findLoader(url)) {
        if (request != 0 && request != running->request) return;
        running->close();
        removeLoader(running);
    }
}

URLLoaderWithURL* ImageRepository::findLoader(const std::string& url) const {
    for (const auto& loader : loaders_) {
        if (loader->url() == url) return loader.get();
    }
    return nullptr;
}

void ImageRepository::removeLoader(const URLLoaderWithURL* loader) {
    for (std::size_t i = 0; i < loaders_.size(); ++i) {
        if (loaders_[i].get() != loader) continue;
        loaders_.erase(loaders_.begin() + std::ptrdiff_t(i));
        loaderSubscriptions_.erase(loaderSubscriptions_.begin() + std::ptrdiff_t(i));
        return;
    }
}

// Off the list from here on, the loader lives through the decoding object, which carries its URL,
// bytes and callbacks to onDecoded().
void ImageRepository::onDownloadComplete(const std::shared_ptr<URLLoaderWithURL>& loader) {
    removeLoader(loader.get());
    auto decoding = std::make_shared<LoaderWithURLLoader>(loader);
    ++decoding_;
    std::weak_ptr<const void> owner = weak_from_this();
    decoding->load(
        decoder_, owner, [this](LoaderWithURLLoader& done, runtime::Bitmap bitmap) { onDecoded(done, std::move(bitmap)); },
        // Bytes that are no image deliver nothing and report nothing.
        [this](LoaderWithURLLoader&) { --decoding_; });
}

void ImageRepository::onDecoded(LoaderWithURLLoader& decoded, runtime::Bitmap bitmap) {
    --decoding_;
    const URLLoaderWithURL& download = *decoded.urlLoader;
    // Kept for the next run once it proved to be a picture; an answer other than 2xx is no copy of it.
    if (dependencies_.diskCache && !decoded.fromDiskCache() && download.status() / 100 == 2)
        dependencies_.diskCache->write(download.url(), download.data());
    try {
        // The decoder framed the image in the pool's 1-pixel border.
        const int width = bitmap.width() - 2;
        // The width alone picks the pool, and a picture exactly at the limit counts as small. A
        // framed bitmap 152 wide holds a picture of 150.
        const bool small = width <= smallBitmapMaxSize;
        ImageRepositoryItem* slot = nullptr;
        if (small) {
            // Counted before a slot is sought, so pictures that find none are included.
            ++loadedSmallBitmapsCount;
            slot = chooseSlot(smallBitmaps_, maxNumberOfSmallBitmaps, width);
        } else {
            ++loadedLargeBitmapsCount;
            slot = chooseSlot(largeBitmaps_, maxNumberOfLargeBitmaps, width);
        }
        // Null when the pool is full and each of its slots is in use. The throw ends in the catch
        // below: the error is reported and onComplete is not called.
        if (!slot) {
            const char* message = small ? "Too many small bitmaps" : "Too many large bitmaps";
            runtime::log::debug(message);
            throw std::runtime_error(message);
        }
        slot->loadFramed(download.url(), std::move(bitmap), ++accessClock_);
        // The slot is filled before the call. A receiver that goes on showing the texture must
        // take a lease on it, or a later picture may be loaded into the same slot. A standard
        // exception thrown by the callback is also caught and reported here.
        if (download.onComplete) download.onComplete(download.url(), slot->bitmapTexture);
    } catch (const std::exception& error) {
        reportError("ErrorInImageRepositoryOnLoaderComplete", error);
    }
}

// Adds slots until the limit is reached, then picks the least recently accessed one that no lease
// holds. In a full pool with stamps 5 (leased), 9 and 7, the slot stamped 7 is taken.
ImageRepositoryItem* ImageRepository::chooseSlot(std::vector<std::unique_ptr<ImageRepositoryItem>>& pool, int limit,
                                                 int width) {
    if (int(pool.size()) < limit) {
        pool.push_back(std::make_unique<ImageRepositoryItem>(width, width));
        return pool.back().get();
    }
    ImageRepositoryItem* oldest = nullptr;
    for (auto& item : pool) {
        if (item->bitmapTexture && item->bitmapTexture->isInUse()) continue;
        if (!oldest || item->lastAccessTime < oldest->lastAccessTime) oldest = item.get();
    }
    return oldest;
}

// A failed download does not call onComplete. No answer or a malformed XML body is reported as an
// error, an AccessDenied code is announced as a deleted photo, and other XML answers pass
// silently.
void ImageRepository::onDownloadFailed(const std::shared_ptr<URLLoaderWithURL>& loader) {
    removeLoader(loader.get());
    try {
        if (loader->status() == 0) {
            // No answer from the host at all, so there is no body to read.
            throw std::runtime_error("No response body: " + loader->errorMessage());
        }
        pugi::xml_document document;
        pugi::xml_parse_result parsed = document.load_buffer(loader->data().data(), loader->data().size());
        // An empty body or plain text holds no element: nothing to report.
        if (parsed.status == pugi::status_no_document_element) return;
        if (!parsed) throw std::runtime_error(std::string("Error body is not XML: ") + parsed.description());
        // pugixml gives an empty text for a missing child, so XML without a Code element simply
        // does not match.
        if (std::string_view(document.document_element().child("Code").text().get()) == "AccessDenied") {
            // The stored copy is given up before listeners hear of the deletion, as one of them
            // may ask for the URL again.
            dropCachedImage(loader->url());
            ImageRepositoryEvent event(ImageRepositoryEvent::PHOTO_DELETED, loader->url());
            dispatchEvent(event);
        }
    } catch (const std::exception& error) {
        reportError("ErrorInImageRepositoryOnURLLoader", error);
    }
}

void ImageRepository::reportError(std::string_view eventName, const std::exception& error) {
    // Without an Analytics instance the error is dropped, so reporting never makes a failure
    // worse.
    if (!Analytics::hasInstance()) return;
    Analytics::instance().logEvent(eventName, {{"ErrorMessage", Constants::errorToString(error)}});
}

void ImageRepository::buildNegativeBackgroundTexture() {
    buildStripNegativeTextures();
    buildUserViewNegativeTexture();
}

void ImageRepository::buildUserViewNegativeTexture() {
    const double width = dependencies_.stageWidth;
    // emplace() replaces an earlier background, so the build can be repeated.
    userViewNegativeBackgrounTexture.emplace(width, 0, MAXIMUM_NEGATIVE_SIZE_OF_SCREEN_RATIO * dependencies_.stageHeight);
}

void ImageRepository::buildStripNegativeTextures() {
    const double width = dependencies_.stageWidth;
    stripNegativeBackgroundTexture.emplace(1.3 * width, Constants::STRIP_HEIGHT);
    // Needs the background made just above, whose border it reads. The indicator fills the height
    // between the two borders: a strip of 100 with borders of 2 gives a side of 96.
    const int side = Constants::STRIP_HEIGHT - 2 * stripNegativeBackgroundTexture->borderHeight;
    stripNegativeNewPhotoIndicator = SmoothQuad::generateSmoothQuad(side, side, 0xFFFFFF).texture;
}

// Plates are built on first demand and kept: a second call for 120 × 30 returns the texture made
// by the first.
std::shared_ptr<runtime::Texture> ImageRepository::getStripNegativeUserNameBackground(int width, int height,
                                                                                      std::uint32_t color) {
    for (const auto& plate : stripNegativeUserNameBackgrounds) {
        if (plate.specifiedWidth == width && plate.specifiedHeight == height) return plate.texture;
    }
    stripNegativeUserNameBackgrounds.push_back(SmoothQuad::generateSmoothQuad(width, height, color));
    return stripNegativeUserNameBackgrounds.back().texture;
}

}  // namespace halvane
