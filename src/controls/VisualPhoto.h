#pragma once

#include "graphics/BitmapTexture.h"
#include "graphics/Control.h"
#include "graphics/URLLoaderWithURL.h"
#include "runtime/display/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// Shows one image of the image repository at the control's explicit size, optionally with a
// download progress bar along its bottom edge. While it shows a texture it holds a lease on it.
class VisualPhoto : public Control {
public:
    static constexpr std::string_view PHOTO_LOADED = "visualPhoto_PhotoLoaded";

    // The pool says what the picture is for: a small square cell or the large band.
    explicit VisualPhoto(bool showProgress = false, ImagePool pool = ImagePool::ByWidth);

    void initialize() override;
    // The image arrives later, or within this call when the repository holds it.
    void loadPhotoFromURL(const std::string& photoURL);
    // Lets go of the shown image, or cancels the awaited download.
    void clearImage();
    void dispose() override;

    const std::optional<std::string>& photoURL() const { return photoURL_; }
    // Null while nothing is shown.
    const std::shared_ptr<runtime::Image>& image() const { return image_; }
    const std::shared_ptr<BitmapTexture>& bitmapTexture() const { return bitmapTexture_.texture(); }
    const std::shared_ptr<runtime::Image>& progressBar() const { return progressBar_; }
    bool isAwaiting() const { return awaiting_; }

protected:
    void validateSize() override;

private:
    void onImageLoaded(const std::string& url, const std::shared_ptr<BitmapTexture>& texture);
    void onImageProgress(const std::string& url, std::uint64_t loaded, std::uint64_t total);
    void layoutProgressBar();

    bool showProgress_;
    ImagePool pool_;
    std::optional<std::string> photoURL_;
    std::shared_ptr<runtime::Image> image_;
    BitmapTexture::Lease bitmapTexture_;
    std::shared_ptr<runtime::Image> progressBar_;
    double bytesLoaded_ = 0;
    double bytesTotal_ = 0;
    // A delivery is welcome only between a request and the next clear: a late image for a control
    // that was cleared would otherwise be shown, and its slot held, by a control nobody sees.
    bool awaiting_ = false;
    // The repository's number of the request awaited, so a clear cancels only what this control waits for.
    std::uint64_t request_ = 0;
};

}  // namespace halvane
