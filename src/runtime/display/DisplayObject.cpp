/*
 * Implements the display list node: its transform, its place in the tree, drawing, hit testing,
 * disposal, broadcasts and validation requests. Setters store a value and mark the display
 * changed; those that affect the transform also mark the cached matrix dirty, and
 * transformationMatrix() rebuilds it on the next read. Bounds, coordinate conversion and rendering
 * all build on that matrix, while subclasses supply content through transformedBounds() and
 * draw(). Stage lookups walk the parent links each time, so a validation request made off the
 * stage stays as a flag until the object is shown on one.
 */
#include "runtime/display/DisplayObject.h"

#include "runtime/core/DisplayGeneration.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"
#include "runtime/display/ValidationQueue.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace halvane::runtime {

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() = default;

std::uint64_t DisplayObject::displayGeneration() { return DisplayGeneration::current(); }
void DisplayObject::markDisplayChanged() { DisplayGeneration::mark(); }

// A value set again unchanged is no change: layout passes set the same positions every frame.
void DisplayObject::setX(double value) {
    if (x_ == value) return;
    x_ = value;
    markMatrixDirty();
}
void DisplayObject::setY(double value) {
    if (y_ == value) return;
    y_ = value;
    markMatrixDirty();
}
void DisplayObject::setPosition(double x, double y) {
    if (x_ == x && y_ == y) return;
    x_ = x;
    y_ = y;
    markMatrixDirty();
}
void DisplayObject::setPivotX(double value) {
    if (pivotX_ == value) return;
    pivotX_ = value;
    markMatrixDirty();
}
void DisplayObject::setPivotY(double value) {
    if (pivotY_ == value) return;
    pivotY_ = value;
    markMatrixDirty();
}
void DisplayObject::setScaleX(double value) {
    if (scaleX_ == value) return;
    scaleX_ = value;
    markMatrixDirty();
}
void DisplayObject::setScaleY(double value) {
    if (scaleY_ == value) return;
    scaleY_ = value;
    markMatrixDirty();
}
void DisplayObject::setScale(double value) {
    if (scaleX_ == value && scaleY_ == value) return;
    scaleX_ = scaleY_ = value;
    markMatrixDirty();
}
void DisplayObject::setRotation(double radians) {
    if (rotation_ == radians) return;
    rotation_ = radians;
    markMatrixDirty();
}
void DisplayObject::setAlpha(double value) {
    // Clamped before the comparison, so setting 1.5 on an opaque object counts as no change.
    value = std::clamp(value, 0.0, 1.0);
    if (alpha_ == value) return;
    alpha_ = value;
    markDisplayChanged();
}
void DisplayObject::setVisible(bool value) {
    if (visible_ == value) return;
    // Must be stored before the requests are queued below, since queueRequestedValidations()
    // passes over an object that is still invisible.
    visible_ = value;
    markDisplayChanged();
    // What was asked for out of sight is laid out before it is drawn.
    if (value) {
        if (Stage* onStage = stage()) queueRequestedValidations(onStage->validationQueue());
    }
}

Stage* DisplayObject::stage() const {
    DisplayObject* top = base();
    // The isStage_ flag makes the downcast valid; the top of a detached tree does not carry it,
    // which gives null.
    return top->isStage_ ? static_cast<Stage*>(top) : nullptr;
}

DisplayObject* DisplayObject::base() const {
    auto* object = const_cast<DisplayObject*>(this);
    while (object->parent_) object = object->parent_;
    return object;
}

DisplayObject* DisplayObject::root() const {
    auto* object = const_cast<DisplayObject*>(this);
    while (object->parent_ && !object->parent_->isStage_) object = object->parent_;
    return object;
}

double DisplayObject::width() const { return transformedBounds(transformationMatrix()).width; }
double DisplayObject::height() const { return transformedBounds(transformationMatrix()).height; }

void DisplayObject::setWidth(double value) {
    double actual;
    // A scale of zero or NaN says nothing about the unscaled width, so the scale is set to 1 and
    // the width measured again.
    if (scaleX_ == 0 || std::isnan(scaleX_)) {
        setScaleX(1);
        actual = width();
    } else {
        // Width at scale 1. For an unrotated object 100 wide at scaleX 2 this is 50, so
        // setWidth(200) sets scaleX to 4. The absolute value means the new scale takes its sign
        // from the requested width, not from the old scale.
        actual = std::abs(width() / scaleX_);
    }
    // An object without any width cannot be scaled to one; skipping it avoids a division by zero.
    if (actual != 0) setScaleX(value / actual);
}

void DisplayObject::setHeight(double value) {
    double actual;
    if (scaleY_ == 0 || std::isnan(scaleY_)) {
        setScaleY(1);
        actual = height();
    } else {
        actual = std::abs(height() / scaleY_);
    }
    if (actual != 0) setScaleY(value / actual);
}

const Matrix& DisplayObject::transformationMatrix() const {
    if (matrixDirty_) {
        double cs = 1, sn = 0;
        if (rotation_ != 0) {
            cs = std::cos(rotation_);
            sn = std::sin(rotation_);
        }
        matrix_.a = scaleX_ * cs;
        matrix_.b = scaleX_ * sn;
        matrix_.c = -scaleY_ * sn;
        matrix_.d = scaleY_ * cs;
        // Places the pivot exactly on (x, y) after scaling and rotating. With x 100, pivotX 10,
        // scaleX 2 and no rotation, tx is 80, and local x 10 lands on 2 * 10 + 80 = 100.
        matrix_.tx = x_ - pivotX_ * matrix_.a - pivotY_ * matrix_.c;
        matrix_.ty = y_ - pivotX_ * matrix_.b - pivotY_ * matrix_.d;
        matrixDirty_ = false;
    }
    return matrix_;
}

namespace {

// Local space of `from` to the space of its ancestor `ancestor` (exclusive); null: the global space.
Matrix matrixToAncestor(const DisplayObject* from, const DisplayObject* ancestor) {
    Matrix m;
    // Goes from the inside out, appending each parent's transform after those below it. The
    // ancestor's own matrix is left out, so the result is identity when `from` is the ancestor.
    for (auto* object = from; object && object != ancestor; object = object->parent())
        m = m.then(object->transformationMatrix());
    return m;
}

}  // namespace

Matrix DisplayObject::getTransformationMatrix(const DisplayObject* targetSpace) const {
    if (targetSpace == this) return Matrix::identity();
    if (targetSpace == nullptr) return matrixToAncestor(this, nullptr);
    // Shortcut for the direct parent, which needs no search for a common ancestor.
    if (targetSpace == parent_) return transformationMatrix();

    std::vector<const DisplayObject*> ancestors;
    for (const DisplayObject* object = this; object; object = object->parent_) ancestors.push_back(object);
    const DisplayObject* common = nullptr;
    // Climbing from the target, the first object also found among this object's ancestors is the
    // nearest common one. It can be this object itself or the target.
    for (const DisplayObject* object = targetSpace; object && !common; object = object->parent_) {
        if (std::find(ancestors.begin(), ancestors.end(), object) != ancestors.end()) common = object;
    }
    if (!common) throw std::invalid_argument("The target space is not in this object's display tree");

    Matrix toCommon = matrixToAncestor(this, common);
    if (common == targetSpace) return toCommon;
    // Up from this object to the common ancestor, then down to the target by inverting the
    // target's own way up.
    return toCommon.then(matrixToAncestor(targetSpace, common).inverted());
}

Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    return transformedBounds(getTransformationMatrix(targetSpace));
}

Rectangle DisplayObject::transformedBounds(const Matrix& localToTarget) const {
    // Zero-sized bounds contain no point, so the default hitTest() finds nothing until a subclass
    // overrides this method.
    Point origin = localToTarget.transform(0, 0);
    return {origin.x, origin.y, 0, 0};
}

Point DisplayObject::localToGlobal(Point local) const { return getTransformationMatrix(nullptr).transform(local); }

Point DisplayObject::globalToLocal(Point global) const {
    return getTransformationMatrix(nullptr).inverted().transform(global);
}

DisplayObject* DisplayObject::hitTest(Point localPoint) {
    if (!visible_ || !touchable_) return nullptr;
    return transformedBounds(Matrix::identity()).contains(localPoint) ? this : nullptr;
}

bool DisplayObject::hasVisibleArea() const {
    return visible_ && alpha_ > 0 && scaleX_ != 0 && scaleY_ != 0;
}

void DisplayObject::render(RenderSupport& support, const Matrix& parentToStage, double parentAlpha) {
    // Returning here also skips draw(), and with it whatever a subclass would draw from there.
    if (!hasVisibleArea()) return;
    const Matrix toStage = transformationMatrix().then(parentToStage);
    const double alpha = parentAlpha * alpha_;
    if (filter_) {
        // The layer must hold the glow too, not only the content.
        Rectangle bounds = transformedBounds(toStage);
        // A copy, so the glow stays the same for the whole call even if drawing changes the
        // filter.
        GlowFilter glow = *filter_;
        // Grows the box by the blur on both sides: x 20 and width 100 with blurX 4 become x 16 and
        // width 108.
        bounds = {bounds.x - glow.blurX, bounds.y - glow.blurY, bounds.width + 2 * glow.blurX,
                  bounds.height + 2 * glow.blurY};
        // The callback captures locals by reference, so it must run before render() returns.
        support.drawWithGlow(glow, bounds, [&] { draw(support, toStage, alpha); });
    } else {
        draw(support, toStage, alpha);
    }
}

void DisplayObject::draw(RenderSupport&, const Matrix&, double) {}

void DisplayObject::removeFromParent(bool dispose) {
    if (parent_) {
        // The parent may hold the last reference, so nothing here touches the object after this
        // call.
        parent_->removeChild(this, dispose);
    } else if (dispose) {
        this->dispose();
    }
}

void DisplayObject::dispose() {
    if (disposed_) return;
    // Set before the cleanup, so a repeated or nested dispose() returns at once.
    disposed_ = true;
    removeEventListeners();
    filter_.reset();
}

std::string DisplayObject::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc; freeing null is harmless when it failed.
    std::free(demangled);
    // Drop namespaces, keep template arguments as they are.
    auto end = name.find('<');
    // Searching backwards from the '<' ignores separators inside the template arguments:
    // a::List<b::Item> becomes List<b::Item>. Without a '<' the whole name is searched.
    auto separator = name.rfind("::", end);
    return separator == std::string::npos ? name : name.substr(separator + 2);
}

void DisplayObject::broadcastEvent(Event& event) {
    // Shared pointers keep the receivers alive while listeners remove or release objects in the
    // tree.
    std::vector<std::shared_ptr<DisplayObject>> receivers;
    collectListeners(event.type(), receivers);
    for (auto& receiver : receivers) {
        if (event.isPropagationStopped()) break;
        receiver->dispatchEvent(event);
    }
}

void DisplayObject::broadcastEventWith(std::string_view type) {
    Event event(type);
    broadcastEvent(event);
}

void DisplayObject::collectListeners(std::string_view type, std::vector<std::shared_ptr<DisplayObject>>& out) {
    if (!hasEventListener(type)) return;
    if (auto self = weak_from_this().lock()) {
        out.push_back(std::move(self));
    } else {
        // Not owned by a shared pointer: only a root can be, and its owner keeps it alive.
        out.push_back(std::shared_ptr<DisplayObject>(std::shared_ptr<void>(), this));
    }
}

void DisplayObject::queueValidation() {
    // Recorded even off the stage, where there is no queue yet; queueRequestedValidations() hands
    // the request over later.
    validationRequested_ = true;
    if (Stage* onStage = stage()) onStage->validationQueue().add(*this);
}

void DisplayObject::queueRequestedValidations(ValidationQueue& queue) {
    if (visible_ && validationRequested_) queue.add(*this);
}

void DisplayObject::appendBubbleChain(std::vector<EventDispatcher*>& chain) const {
    // Nearest parent first, ending at the top of the tree; this object itself is not added.
    for (auto* object = parent_; object; object = object->parent_) chain.push_back(object);
}

}  // namespace halvane::runtime
