#pragma once

#include <string_view>

namespace halvane::runtime {

// An easing curve: maps the linear progress of a tween (0..1) to the progress of its values.
// Curves start at 0 and end at 1; the back and elastic curves leave [0, 1] on the way.
using Transition = double (*)(double ratio);

// The usual Penner curves under their display-list names. easeIn, easeOut, easeInOut and
// easeOutIn are cubic, as in the frameworks these names come from; the *Cubic names say so
// explicitly and the *Quad names give the gentler quadratic forms.
namespace Transitions {

double linear(double ratio);

double easeIn(double ratio);
double easeOut(double ratio);
double easeInOut(double ratio);
double easeOutIn(double ratio);

inline constexpr Transition easeInCubic = easeIn;
inline constexpr Transition easeOutCubic = easeOut;
inline constexpr Transition easeInOutCubic = easeInOut;
inline constexpr Transition easeOutInCubic = easeOutIn;

double easeInQuad(double ratio);
double easeOutQuad(double ratio);
double easeInOutQuad(double ratio);

double easeInBack(double ratio);
double easeOutBack(double ratio);
double easeInOutBack(double ratio);
double easeOutInBack(double ratio);

double easeInElastic(double ratio);
double easeOutElastic(double ratio);
double easeInOutElastic(double ratio);
double easeOutInElastic(double ratio);

double easeInBounce(double ratio);
double easeOutBounce(double ratio);
double easeInOutBounce(double ratio);
double easeOutInBounce(double ratio);

// Looks a curve up by its name ("linear", "easeInOut", "easeOutBack", "easeInCubic", ...);
// nullptr for an unknown name.
Transition byName(std::string_view name);

}  // namespace Transitions

}  // namespace halvane::runtime
