#pragma once

namespace halvane::runtime {

class DisplayObject;
class ScrollList;
class Stage;

// The list a wheel turn over target goes to: the nearest ScrollList at or above it that can
// scroll along an axis the wheel moved (dy: vertically, dx: horizontally), or null. A vertical
// turn over a strip of a vertical list thus scrolls the vertical list.
ScrollList* findWheelScrollList(DisplayObject* target, double dx, double dy);

// What the input layer calls for a wheel turn with the pointer at (globalX, globalY): finds the
// list under the pointer and scrolls it. False when no list takes the turn.
bool scrollByWheelAt(Stage& stage, double globalX, double globalY, double dx, double dy);

}  // namespace halvane::runtime
