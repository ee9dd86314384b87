/*
 * Hands out user-name labels from one object held in the app context and parked invisibly on the
 * stage. resize builds the atlas and the wrapping width that lookups read; before it has run, a
 * name not yet kept takes the text-label path. A label leaves through getLabelForUserName and
 * comes back through finishedWithLabel, which tells by its type whether to take it in again or
 * dispose of it.
 */
#include "graphics/UserNameLabelsRepository.h"

#include "graphics/FTELabel.h"
#include "graphics/ImageRepository.h"
#include "app/Constants.h"
#include "runtime/core/AppContext.h"

#include <stdexcept>

namespace halvane {

UserNameLabelsRepository& UserNameLabelsRepository::instance() {
    auto* repository = runtime::AppContext::current().find<UserNameLabelsRepository>();
    if (!repository) throw std::logic_error("UserNameLabelsRepository::initInstance has not run");
    return *repository;
}

bool UserNameLabelsRepository::hasInstance() {
    return runtime::AppContext::current().find<UserNameLabelsRepository>() != nullptr;
}

void UserNameLabelsRepository::initInstance(runtime::Stage& stage) {
    // Setting a new context entry alone would leave the earlier repository on the stage.
    resetInstance();
    auto repository = std::make_shared<UserNameLabelsRepository>();
    runtime::AppContext::current().set(repository);
    stage.addChild(repository);
}

void UserNameLabelsRepository::resetInstance() {
    auto& context = runtime::AppContext::current();
    auto repository = context.share<UserNameLabelsRepository>();
    if (!repository) return;
    repository->removeFromParent(true);
    context.erase<UserNameLabelsRepository>();
}

UserNameLabelsRepository::UserNameLabelsRepository() { setVisible(false); }

int UserNameLabelsRepository::stripBorderHeight() {
    // The strip texture is drawn before resize; without it (tests of the labels alone) its border
    // follows from the same ratio.
    if (ImageRepository::hasInstance() && ImageRepository::instance().stripNegativeBackgroundTexture) {
        return ImageRepository::instance().stripNegativeBackgroundTexture->borderHeight;
    }
    return static_cast<int>(Constants::STRIP_HEIGHT * Constants::STRIP_HEIGHT_TO_STRIP_BORDER_RATIO);
}

void UserNameLabelsRepository::resize() {
    atlas_ = std::make_shared<BitmapFontAtlas>(std::string(FONT_NAME), FONT_SIZE, FONT_COLOR, CHARACTERS);
    // The border is taken off twice, top and bottom: a strip height of 200 with a border of 14
    // wraps names at 172.
    maxLabelWidth_ = Constants::STRIP_HEIGHT - 2 * stripBorderHeight();
}

std::shared_ptr<Label> UserNameLabelsRepository::getLabelForUserName(const std::string& userName) {
    if (auto found = userNameToLabel_.find(userName); found != userNameToLabel_.end()) return found->second;
    // "ann_7" is composed from the atlas, while "ann.7" has a dot that CHARACTERS lacks and gets a
    // text label, which is not entered in the map.
    if (atlas_ && atlas_->containsCharactersInString(userName)) return buildLabelForUserName(userName);

    auto label = std::make_shared<FTELabel>(FALLBACK_FONT_SIZE, "Halvane", 0xFFFFFF);
    // Wrapped at the plate's length, as the bitmap labels are, so it stays inside its plate.
    if (maxLabelWidth_ > 0) label->setMaxSize(maxLabelWidth_);
    label->setText(userName);
    addChild(label);
    label->validate();
    // It was a child only for the layout; the local pointer keeps it alive, and the caller
    // receives it without a parent.
    removeChild(label.get());
    return label;
}

std::shared_ptr<BitmapFontLabel> UserNameLabelsRepository::buildLabelForUserName(const std::string& userName) {
    auto label = std::make_shared<BitmapFontLabel>();
    addChild(label);
    label->setAtlas(atlas_);
    label->setText(userName);
    label->setExplicitWidth(maxLabelWidth_);
    label->validate();
    // There is no lookup here, so a direct call for a name already kept replaces its entry, and
    // later requests get the new label. The label stays a child of the repository until the caller
    // adds it elsewhere.
    userNameToLabel_[userName] = label;
    return label;
}

void UserNameLabelsRepository::finishedWithLabel(const std::shared_ptr<Label>& label) {
    if (!label) return;
    if (auto bitmapLabel = std::dynamic_pointer_cast<BitmapFontLabel>(label)) {
        // Back under the repository's ownership, so the strip's disposal cannot take it along.
        addChild(bitmapLabel);
        return;
    }
    label->removeFromParent(true);
}

}  // namespace halvane
