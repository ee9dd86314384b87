#pragma once

// A 540 × 960 headless stage with the image repository on a loopback image host, the drawn film
// textures and the user-name labels, and streams whose pages the test hands over itself.

#include "controls/ScrollingManager.h"
#include "graphics/ImageFixtures.h"
#include "graphics/UserNameLabelsRepository.h"
#include "lists/PhotosListNinePhotosItemView.h"
#include "model/Photo.h"
#include "model/PhotoStreamEvent.h"
#include "model/Tag.h"
#include "model/User.h"
#include "runtime/display/Stage.h"
#include "support/StageHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvane::test {

// A stream that records its page requests; the test answers them with deliver() or fail().
template <class Base>
class ScriptedStream : public Base {
public:
    using Base::Base;

    void fetchMorePhotos() override {
        if (this->fetchingMorePhotos) return;
        if constexpr (std::is_base_of_v<User, Base>) {
            if (!this->loadedUserBasicData) return;
        }
        ++requests;
        this->fetchingMorePhotos = true;
    }
    // Files the photos as one page and announces it; an empty page ends the stream.
    void deliver(const std::vector<std::shared_ptr<Photo>>& page) {
        const int before = this->getPhotoCount();
        for (const auto& photo : page) this->addPhoto(photo);
        this->wasLoaded = this->loadedPhotos = true;
        if (this->getPhotoCount() == before) this->noMorePhotos = true;
        this->fetchingMorePhotos = false;
        PhotoStreamEvent event(PhotoStreamEvent::LOAD_PHOTOS_COMPLETE, this->shared_from_this());
        this->dispatchEvent(event);
    }
    void fail() {
        this->fetchingMorePhotos = false;
        PhotoStreamEvent event(PhotoStreamEvent::LOAD_PHOTOS_ERROR, this->shared_from_this());
        this->dispatchEvent(event);
    }
    bool isFetching() const { return this->fetchingMorePhotos; }

    int requests = 0;
};

using TestUser = ScriptedStream<User>;
using TestTag = ScriptedStream<Tag>;

class ListsTest : public ImageRepositoryFixture {
protected:
    void SetUp() override {
        ImageRepositoryFixture::SetUp();
        repository().buildNegativeBackgroundTexture();
        UserNameLabelsRepository::initInstance(*stage);
        UserNameLabelsRepository::instance().resize();
        PhotosListNinePhotosItemView::initializeSizes(540, 960);
    }
    void TearDown() override {
        stage->removeChildren(0, -1, true);
        UserNameLabelsRepository::resetInstance();
        ImageRepositoryFixture::TearDown();
    }

    // Photo n, created n minutes before the newest, its thumbnail on the loopback host. Its likes
    // and comments count as loaded, so no service is asked.
    std::shared_ptr<Photo> photo(int n, double newest = 1.4e12, bool isVideo = false) {
        auto made = std::make_shared<Photo>();
        made->id = std::to_string(100000 - n) + "_1";
        made->createdTime = newest - n * 60000.0;
        made->isVideo = isVideo;
        made->thumbnail = PhotoImage{host.image(150, 150, n, 0x3366CC), 150, 150};
        made->standardResolution = PhotoImage{host.image(612, 612, n, 0xCC6633), 612, 612};
        made->loadedChangingData = true;
        return made;
    }
    std::vector<std::shared_ptr<Photo>> photos(int first, int count, double newest = 1.4e12) {
        std::vector<std::shared_ptr<Photo>> made;
        for (int n = first; n < first + count; ++n) made.push_back(photo(n, newest));
        return made;
    }
    // A user with `count` loaded photos, the newest `newest`.
    std::shared_ptr<TestUser> user(const std::string& name, int count, double newest = 1.4e12) {
        auto made = std::make_shared<TestUser>();
        made->loadUserBasicData("id-" + name, name, std::nullopt, std::nullopt, host.image(150, 150, 9000, 0x777777),
                                std::nullopt);
        for (const auto& p : photos(0, count, newest)) made->addPhoto(p);
        made->newestLocalPhotoCreatedTime = newest;
        made->loadedPhotos = made->wasLoaded = true;
        return made;
    }

    // Frames of 1/60 s: enter-frame, then the validation before drawing.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            stage->advanceEnterFrame(1.0 / 60);
            stage->validate();
        }
    }
    // Runs frames and the event thread's tasks until the predicate holds.
    bool framesUntil(const std::function<bool()>& done, double timeout = 5) {
        return runUntil(tasks, [&] {
            frames(1);
            return done();
        }, timeout);
    }

    std::shared_ptr<runtime::Stage> stage = makeStage(540, 960);
};

}  // namespace halvane::test
