/*
 * Sets up the app-wide singletons that views draw with, and takes them down again. The constructor
 * fills in the sizes first, then starts the image repository and finally the name labels, which
 * need the stage. The destructor undoes this through the app context.
 */
#include "support/ViewServices.h"

#include "app/Analytics.h"
#include "app/Constants.h"
#include "graphics/ImageRepository.h"
#include "graphics/UserNameLabelsRepository.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "model/UsersAndTagsCache.h"
#include "runtime/core/AppContext.h"
#include "support/RunUntil.h"

namespace halvane::test {

ViewServices::ViewServices(runtime::HttpClient& http, runtime::TaskQueue& tasks, runtime::Stage& stage, int width,
                           int height) {
    Analytics::initInstance();
    Constants::init("Linux");
    Constants::initSizeConstants(width, height);
    PhotosListNinePhotosItemView::initializeSizes(width, height);
    UsersAndTagsCache::initInstance();
    ImageRepository::initInstance({http, tasks, double(width), double(height)});
    // Runs the queued tasks until the repository reports ready, since the background texture is
    // built from it on the next line.
    runUntil(tasks, [] { return ImageRepository::instance().isReady(); }, 20);
    ImageRepository::instance().buildNegativeBackgroundTexture();
    UserNameLabelsRepository::initInstance(stage);
    UserNameLabelsRepository::instance().resize();
}

ViewServices::~ViewServices() {
    // The labels leave the stage first; then everything app-wide ends with the context.
    UserNameLabelsRepository::resetInstance();
    runtime::AppContext::current().clear();
}

}  // namespace halvane::test
