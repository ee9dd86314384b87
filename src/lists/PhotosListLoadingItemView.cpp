/*
 * Shows the repository's loading texture in one image, made in initialize() and fitted to the
 * view's explicit size at each validation.
 */
#include "lists/PhotosListLoadingItemView.h"

#include "graphics/ImageRepository.h"

namespace halvane {

void PhotosListLoadingItemView::initialize() {
    ListItemRendererView::initialize();
    image_ = addChild(std::make_shared<runtime::Image>(ImageRepository::instance().loadingTexture));
}

void PhotosListLoadingItemView::validateSize() {
    image_->readjustSize(explicitWidth(), explicitHeight());
}

}  // namespace halvane
