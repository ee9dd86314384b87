#include "lists/PhotoCover.h"

#include "runtime/pixels/Blurhash.h"

#include <algorithm>
#include <cmath>

namespace halvane {

PhotoCover::PhotoCover(bool showWarning) : showWarning_(showWarning) { setName(std::string(NAME)); }

void PhotoCover::initialize() {
    Control::initialize();
    fill_ = addChild(std::make_shared<runtime::Quad>(1, 1, FILL_COLOR));
    blur_ = addChild(std::make_shared<runtime::Image>(nullptr));
    blur_->setVisible(false);
    if (showWarning_) {
        // A light shade under the text keeps it readable on a bright blur.
        shade_ = addChild(std::make_shared<runtime::Quad>(1, 1, 0x000000));
        shade_->setAlpha(0.35);
        warning_ = addChild(std::make_shared<FTELabel>(22, "Halvane", 0xFFFFFF));
        warning_->setCentredLines(true);
        warning_->setTouchable(false);
    }
    for (auto* child : {static_cast<runtime::DisplayObject*>(fill_.get()), static_cast<runtime::DisplayObject*>(blur_.get())})
        child->setTouchable(false);
    show(blurhash_, warningText_);
}

void PhotoCover::show(std::string_view blurhash, std::string_view warning) {
    if (blurhash != blurhash_) decodedSide_ = 0;
    blurhash_ = std::string(blurhash);
    warningText_ = std::string(warning);
    if (!initialized) return;
    blur_->setVisible(runtime::blurhash::readHeader(blurhash_).has_value());
    if (warning_) warning_->setText(warningText_ + "\n" + std::string(TAP_HINT));
    invalidateSize();
}

void PhotoCover::decodeBlur(int side) {
    const auto header = runtime::blurhash::readHeader(blurhash_);
    if (!header) return;
    // The work grows with the components: a hash of many is decoded smaller, to stay well inside a frame.
    const int components = header->componentsX * header->componentsY;
    side = std::min(side, std::max(MIN_BLUR_SIDE, static_cast<int>(std::sqrt(MAX_DECODE_WORK / components))));
    if (side == decodedSide_ || !blur_->visible()) return;
    runtime::Bitmap pixels = runtime::blurhash::decode(blurhash_, side, side);
    if (pixels.isNull()) return;
    decodedSide_ = side;
    // The texture keeps its size: one of another size is made anew.
    if (!blurTexture_ || blurTexture_->isDisposed() || blurTexture_->width() != side) {
        if (blurTexture_) blurTexture_->dispose();
        blurTexture_ = runtime::Texture::fromBitmap(pixels);
    } else {
        blurTexture_->update(pixels);
    }
    blur_->setTexture(nullptr);
    blur_->setTexture(blurTexture_);
}

runtime::DisplayObject* PhotoCover::hitTest(runtime::Point localPoint) {
    if (!visible() || !touchable()) return nullptr;
    const runtime::Rectangle area{0, 0, double(std::max(0, explicitWidth())), double(std::max(0, explicitHeight()))};
    return area.contains(localPoint) ? this : nullptr;
}

void PhotoCover::validateSize() {
    const int w = explicitWidth(), h = explicitHeight();
    if (!initialized || w <= 0 || h <= 0) return;
    fill_->readjustSize(w, h);
    // A pixel of the blur for every few of the cell: smooth enough to read as a blur when drawn
    // large, and cheap to decode.
    decodeBlur(std::clamp(w / 4, MIN_BLUR_SIDE, MAX_BLUR_SIDE));
    blur_->readjustSize(w, h);
    if (!warning_) return;
    warning_->setMaxSize(static_cast<int>(w * 0.8), static_cast<int>(h * 0.5));
    warning_->validate();
    const double padding = std::round(w * 0.04);
    shade_->readjustSize(w, warning_->height() + 2 * padding);
    shade_->setPosition(0, std::round(h / 2.0 - shade_->quadHeight() / 2));
    warning_->setPosition(std::round(w / 2.0 - warning_->width() / 2), std::round(h / 2.0 - warning_->height() / 2));
}

void PhotoCover::dispose() {
    if (blur_) blur_->setTexture(nullptr);
    if (blurTexture_) blurTexture_->dispose();
    blurTexture_.reset();
    Control::dispose();
}

}  // namespace halvane
