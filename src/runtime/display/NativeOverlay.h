#pragma once

#include "runtime/core/Geometry.h"
#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"
#include "runtime/pixels/Bitmap.h"

#include <memory>
#include <vector>

namespace halvane::runtime {

class RenderSupport;
class Texture;

// One picture of the native overlay, placed in stage pixels: turned by rotation (radians) about
// its pivot, which sits at (x, y).
class NativeBitmap {
public:
    explicit NativeBitmap(Bitmap bitmap) : bitmap_(std::move(bitmap)) {}

    const Bitmap& bitmap() const { return bitmap_; }
    // Replaces the picture; it is uploaded again before it is next drawn.
    void setBitmap(Bitmap bitmap);
    // Call after drawing into bitmapForEditing().
    Bitmap& bitmapForEditing() { return bitmap_; }
    void markChanged() { changed_ = true; }

    double x = 0;
    double y = 0;
    double width() const { return bitmap_.width() * scaleX; }
    double height() const { return bitmap_.height() * scaleY; }
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
    Point pivot;
    double alpha = 1;
    bool visible = true;
    bool smoothing = true;

    Matrix transform() const;

private:
    friend class NativeOverlay;

    Bitmap bitmap_;
    std::shared_ptr<Texture> texture_;
    bool changed_ = true;
};

// A click on the native stage: a contact that went up, at its stage position.
class NativeClickEvent : public Event {
public:
    NativeClickEvent(double stageX, double stageY) : Event(CLICK), stageX_(stageX), stageY_(stageY) {}
    static constexpr std::string_view CLICK = "click";
    double stageX() const { return stageX_; }
    double stageY() const { return stageY_; }

private:
    double stageX_, stageY_;
};

// The native display list: bitmaps drawn over the GPU layer, bottom to top, also while the GPU
// renderer is stopped (the video player's still picture, pause and buffering images, the web
// view's close bar). As the native stage it hears every key (KeyboardEvent, before the GPU stage
// does; preventDefault here also cancels a key's default action) and a "click" for every contact
// that goes up, wherever it lands.
class NativeOverlay : public EventDispatcher {
public:
    // Adds on top, or at index (0 = bottom). Returns the added picture.
    std::shared_ptr<NativeBitmap> add(Bitmap bitmap);
    std::shared_ptr<NativeBitmap> addAt(Bitmap bitmap, std::size_t index);
    void add(std::shared_ptr<NativeBitmap> item);
    void addAt(std::shared_ptr<NativeBitmap> item, std::size_t index);
    void remove(const std::shared_ptr<NativeBitmap>& item);
    bool contains(const std::shared_ptr<NativeBitmap>& item) const;
    void clear() { items_.clear(); }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::vector<std::shared_ptr<NativeBitmap>>& items() const { return items_; }

    // Uploads changed pictures and draws the visible ones.
    void render(RenderSupport& support);
    // Whether any picture shows; its fields change without notice, so it is drawn every frame.
    bool showsAnything() const;

private:
    std::vector<std::shared_ptr<NativeBitmap>> items_;
};

}  // namespace halvane::runtime
