#pragma once

#include <cstdint>

#include "runtime/core/Geometry.h"
#include "runtime/display/RenderSupport.h"
#include "runtime/events/EventDispatcher.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {

class DisplayObjectContainer;
class Stage;
class ValidationQueue;

// A node of the display list. Objects are created with std::make_shared and owned by their parent;
// the parent link is a plain back pointer, cleared when the object is removed or the parent dies.
//
// The transform is: translate by (-pivotX, -pivotY), scale, rotate (radians), translate by (x, y).
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    // Moves on every change of what a display list draws (a drawn property, a texture's pixels,
    // a child list, a clip), so the loop can skip frames that would draw the same picture.
    static std::uint64_t displayGeneration();
    static void markDisplayChanged();

    double x() const { return x_; }
    void setX(double value);
    double y() const { return y_; }
    void setY(double value);
    void setPosition(double x, double y);
    double pivotX() const { return pivotX_; }
    void setPivotX(double value);
    double pivotY() const { return pivotY_; }
    void setPivotY(double value);
    double scaleX() const { return scaleX_; }
    void setScaleX(double value);
    double scaleY() const { return scaleY_; }
    void setScaleY(double value);
    void setScale(double value);
    double rotation() const { return rotation_; }
    void setRotation(double radians);
    double alpha() const { return alpha_; }
    void setAlpha(double value);

    bool visible() const { return visible_; }
    // Controls hook their show and hide reactions here; they run on every assignment.
    virtual void setVisible(bool value);
    bool touchable() const { return touchable_; }
    void setTouchable(bool value) { touchable_ = value; }
    const std::string& name() const { return name_; }
    void setName(std::string value) { name_ = std::move(value); }

    DisplayObjectContainer* parent() const { return parent_; }
    // The stage this object is on, or null.
    Stage* stage() const;
    // The topmost ancestor (the stage when on the stage, else the top of the detached tree).
    DisplayObject* base() const;
    // The ancestor just below the stage, or the topmost ancestor when not on a stage.
    DisplayObject* root() const;

    // Size of the bounds in the parent's space. Setting one scales the object to reach it.
    double width() const;
    virtual void setWidth(double value);
    double height() const;
    virtual void setHeight(double value);

    // Local space to the parent's space.
    const Matrix& transformationMatrix() const;
    // Local space to targetSpace; null means the global space (the stage's). Throws
    // std::invalid_argument when targetSpace is in another tree.
    Matrix getTransformationMatrix(const DisplayObject* targetSpace) const;
    // Bounds in targetSpace (null: the global space).
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    // The bounds of this object after mapping its local space through localToTarget. Subclasses
    // with content override it; the default is an empty rectangle at the origin.
    virtual Rectangle transformedBounds(const Matrix& localToTarget) const;

    Point localToGlobal(Point local) const;
    Point globalToLocal(Point global) const;

    // The deepest object under the point (local coordinates), or null. Invisible and untouchable
    // objects take no touches; containers also refuse points outside their clip rectangle.
    virtual DisplayObject* hitTest(Point localPoint);

    // Draws the object unless it is invisible, fully transparent or scaled to nothing.
    virtual void render(RenderSupport& support, const Matrix& parentToStage, double parentAlpha);

    void removeFromParent(bool dispose = false);
    // Releases listeners and resources; containers dispose their children too. The object may not
    // be used afterwards; callbacks that outlive it check isDisposed().
    virtual void dispose();
    bool isDisposed() const { return disposed_; }

    void setFilter(std::optional<GlowFilter> filter) {
        filter_ = std::move(filter);
        markDisplayChanged();
    }
    // Mutable so an animation can change the blur in place; null when there is no filter.
    // For editing in place: counts as a change.
    GlowFilter* filter() {
        if (filter_) markDisplayChanged();
        return filter_ ? &*filter_ : nullptr;
    }
    const GlowFilter* filter() const { return filter_ ? &*filter_ : nullptr; }

    // For the tree dump: the class name as written in the code, and the text shown (labels).
    virtual std::string className() const;
    virtual std::string debugText() const { return {}; }

    // Called by the stage's validation pass, before rendering, on the objects that asked for it
    // (requestValidation) and are shown on the stage.
    virtual void validateForRender() {}
    // Asks for one validateForRender() before the next drawing, however often it is asked. Off
    // the stage, or hidden, the request waits until the object is shown on a stage.
    void requestValidation() {
        if (!validationRequested_) queueValidation();
    }
    bool isValidationRequested() const { return validationRequested_; }

    // Dispatches the event to this object and every object below it that listens for its type
    // (pre-order). The receivers are collected before the first listener runs; a listener that
    // stops propagation ends the broadcast.
    void broadcastEvent(Event& event);
    void broadcastEventWith(std::string_view type);

    bool isStage() const { return isStage_; }

protected:
    // Draws this object's own content; toStage and alpha already include this object's transform
    // and opacity.
    virtual void draw(RenderSupport& support, const Matrix& toStage, double alpha);
    // Adds this object and, for containers, its descendants that listen for type.
    virtual void collectListeners(std::string_view type, std::vector<std::shared_ptr<DisplayObject>>& out);
    void appendBubbleChain(std::vector<EventDispatcher*>& chain) const override;
    // Hands the requests of this object and (containers) its visible descendants to the queue of
    // the stage they have just arrived on or been shown on.
    virtual void queueRequestedValidations(ValidationQueue& queue);
    bool hasVisibleArea() const;

    bool isStage_ = false;

private:
    friend class DisplayObjectContainer;
    friend class ValidationQueue;

    void queueValidation();
    void markMatrixDirty() {
        matrixDirty_ = true;
        markDisplayChanged();
    }

    double x_ = 0, y_ = 0;
    double pivotX_ = 0, pivotY_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    double rotation_ = 0;
    double alpha_ = 1;
    bool visible_ = true;
    bool touchable_ = true;
    bool disposed_ = false;
    bool validationRequested_ = false;
    bool validationLoopReported_ = false;
    mutable bool matrixDirty_ = true;
    mutable Matrix matrix_;
    std::string name_;
    DisplayObjectContainer* parent_ = nullptr;
    // The queue holding this object's request, if any.
    ValidationQueue* validationQueue_ = nullptr;
    std::optional<GlowFilter> filter_;
};

}  // namespace halvane::runtime
