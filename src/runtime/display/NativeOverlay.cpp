/*
 * Keeps a list of pictures in drawing order and draws them through a RenderSupport. Changing a
 * picture's bitmap only sets a flag; the texture is created or updated in render, when the picture
 * is next drawn. The add overloads all end in the addAt that takes an item, so a picture is in the
 * list at most once.
 */
#include "runtime/display/NativeOverlay.h"

#include "runtime/display/RenderSupport.h"
#include "runtime/textures/Texture.h"

#include <algorithm>

namespace halvane::runtime {

void NativeBitmap::setBitmap(Bitmap bitmap) {
    bitmap_ = std::move(bitmap);
    changed_ = true;
}

// Moves the pivot to the origin, scales and rotates around it, then places it. With pivot (10, 10)
// and position (100, 50), the picture's point (10, 10) lands on (100, 50).
Matrix NativeBitmap::transform() const {
    return Matrix::translation(-pivot.x, -pivot.y)
        .then(Matrix::scaling(scaleX, scaleY))
        .then(Matrix::rotation(rotation))
        .then(Matrix::translation(x, y));
}

std::shared_ptr<NativeBitmap> NativeOverlay::add(Bitmap bitmap) { return addAt(std::move(bitmap), items_.size()); }

std::shared_ptr<NativeBitmap> NativeOverlay::addAt(Bitmap bitmap, std::size_t index) {
    auto item = std::make_shared<NativeBitmap>(std::move(bitmap));
    addAt(item, index);
    return item;
}

void NativeOverlay::add(std::shared_ptr<NativeBitmap> item) { addAt(std::move(item), items_.size()); }

void NativeOverlay::addAt(std::shared_ptr<NativeBitmap> item, std::size_t index) {
    if (!item) return;
    remove(item);  // re-adding moves it
    // The index is capped after the removal: moving one of 3 pictures to index 3 finds 2 left and
    // inserts at 2.
    items_.insert(items_.begin() + std::ptrdiff_t(std::min(index, items_.size())), std::move(item));
}

void NativeOverlay::remove(const std::shared_ptr<NativeBitmap>& item) {
    // Does nothing when the item is not in the list.
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

bool NativeOverlay::contains(const std::shared_ptr<NativeBitmap>& item) const {
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

// Uses the same three conditions as render, so false means render would draw nothing.
bool NativeOverlay::showsAnything() const {
    for (const auto& item : items_)
        if (item->visible && item->alpha > 0 && !item->bitmap_.isNull()) return true;
    return false;
}

void NativeOverlay::render(RenderSupport& support) {
    constexpr CornerColors white{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    // A copy, so a picture removed by whoever reacts to drawing cannot upset the walk.
    auto items = items_;
    for (const auto& item : items) {
        // A skipped picture keeps its changed flag and is uploaded once it shows again.
        if (!item->visible || item->alpha <= 0 || item->bitmap_.isNull()) continue;
        if (item->changed_) {
            // An existing texture of the same size is updated in place; the first draw or a new
            // size creates another.
            bool sameSize = item->texture_ && item->texture_->width() == item->bitmap_.width() &&
                            item->texture_->height() == item->bitmap_.height();
            if (sameSize) {
                item->texture_->update(item->bitmap_);
            } else {
                item->texture_ = Texture::fromBitmap(item->bitmap_);
            }
            item->changed_ = false;
        }
        support.drawImage(item->transform(), item->bitmap_.width(), item->bitmap_.height(), *item->texture_, white,
                          item->alpha, item->smoothing);
    }
}

}  // namespace halvane::runtime
