/*
 * Computes easing curves as plain stateless functions, so each can be passed around as a
 * Transition pointer. The in and out forms hold the formulas, and the two-part curves are built
 * from them by combined. byName maps text to the same functions. Tween::apply calls the chosen
 * curve once per update and compares the result with 1.0, so the values at the ends matter.
 */
#include "runtime/animation/Transitions.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace halvane::runtime::Transitions {

namespace {

constexpr double BACK_OVERSHOOT = 1.70158;

// First half runs `first` on double speed, second half `second`; the halves meet at 0.5.
double combined(Transition first, Transition second, double ratio) {
    // For easeInOut, 0.25 gives 0.5 * easeIn(0.5) = 0.0625 and 0.75 gives 0.5 * easeOut(0.5) + 0.5
    // = 0.9375. A ratio of exactly 0.5 takes the second branch with input 0.
    if (ratio < 0.5) return 0.5 * first(ratio * 2.0);
    return 0.5 * second((ratio - 0.5) * 2.0) + 0.5;
}

}  // namespace

double linear(double ratio) { return ratio; }

double easeIn(double ratio) { return ratio * ratio * ratio; }
double easeOut(double ratio) {
    const double inverse = ratio - 1.0;
    return inverse * inverse * inverse + 1.0;
}
double easeInOut(double ratio) { return combined(easeIn, easeOut, ratio); }
double easeOutIn(double ratio) { return combined(easeOut, easeIn, ratio); }

double easeInQuad(double ratio) { return ratio * ratio; }
double easeOutQuad(double ratio) { return ratio * (2.0 - ratio); }
double easeInOutQuad(double ratio) { return combined(easeInQuad, easeOutQuad, ratio); }

double easeInBack(double ratio) {
    // Negative while ratio is below 1.70158 / 2.70158, about 0.63: at 0.5 it gives about -0.088.
    // easeOutBack is the mirror image and passes 1 instead, with about 1.088 at 0.5.
    return ratio * ratio * ((BACK_OVERSHOOT + 1.0) * ratio - BACK_OVERSHOOT);
}
double easeOutBack(double ratio) {
    const double inverse = ratio - 1.0;
    return inverse * inverse * ((BACK_OVERSHOOT + 1.0) * inverse + BACK_OVERSHOOT) + 1.0;
}
double easeInOutBack(double ratio) { return combined(easeInBack, easeOutBack, ratio); }
double easeOutInBack(double ratio) { return combined(easeOutBack, easeInBack, ratio); }

double easeInElastic(double ratio) {
    // The formula misses 0 at the start by about 0.0005, because the decaying power never reaches
    // zero, so both ends are returned as they are. easeOutElastic has the same gap at 1.
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    constexpr double period = 0.3;
    constexpr double shift = period / 4.0;
    const double inverse = ratio - 1.0;
    return -std::pow(2.0, 10.0 * inverse) * std::sin((inverse - shift) * 2.0 * std::numbers::pi / period);
}
double easeOutElastic(double ratio) {
    if (ratio == 0.0 || ratio == 1.0) return ratio;
    constexpr double period = 0.3;
    // A quarter period of shift makes the sine -1 at ratio 0, which cancels the 1.0 added below.
    // At 0.15 the sine peaks and the curve reaches about 1.35.
    constexpr double shift = period / 4.0;
    return std::pow(2.0, -10.0 * ratio) * std::sin((ratio - shift) * 2.0 * std::numbers::pi / period) + 1.0;
}
double easeInOutElastic(double ratio) { return combined(easeInElastic, easeOutElastic, ratio); }
double easeOutInElastic(double ratio) { return combined(easeOutElastic, easeInElastic, ratio); }

double easeOutBounce(double ratio) {
    // Four parabolas that meet at 1. As scale is p squared, the first reaches 1 at ratio 1 / p;
    // the second is centred on 1.5 / p, dips to 0.75 and is back at 1 by 2 / p. The last two dip
    // less, to 0.9375 and 0.984375.
    constexpr double scale = 7.5625;
    constexpr double p = 2.75;
    if (ratio < 1.0 / p) return scale * ratio * ratio;
    if (ratio < 2.0 / p) {
        ratio -= 1.5 / p;
        return scale * ratio * ratio + 0.75;
    }
    if (ratio < 2.5 / p) {
        ratio -= 2.25 / p;
        return scale * ratio * ratio + 0.9375;
    }
    ratio -= 2.625 / p;
    return scale * ratio * ratio + 0.984375;
}
double easeInBounce(double ratio) { return 1.0 - easeOutBounce(1.0 - ratio); }
double easeInOutBounce(double ratio) { return combined(easeInBounce, easeOutBounce, ratio); }
double easeOutInBounce(double ratio) { return combined(easeOutBounce, easeInBounce, ratio); }

Transition byName(std::string_view name) {
    static constexpr std::pair<std::string_view, Transition> table[] = {
        {"linear", linear},
        {"easeIn", easeIn},
        {"easeOut", easeOut},
        {"easeInOut", easeInOut},
        {"easeOutIn", easeOutIn},
        {"easeInCubic", easeIn},
        {"easeOutCubic", easeOut},
        {"easeInOutCubic", easeInOut},
        {"easeOutInCubic", easeOutIn},
        {"easeInQuad", easeInQuad},
        {"easeOutQuad", easeOutQuad},
        {"easeInOutQuad", easeInOutQuad},
        {"easeInBack", easeInBack},
        {"easeOutBack", easeOutBack},
        {"easeInOutBack", easeInOutBack},
        {"easeOutInBack", easeOutInBack},
        {"easeInElastic", easeInElastic},
        {"easeOutElastic", easeOutElastic},
        {"easeInOutElastic", easeInOutElastic},
        {"easeOutInElastic", easeOutInElastic},
        {"easeInBounce", easeInBounce},
        {"easeOutBounce", easeOutBounce},
        {"easeInOutBounce", easeInOutBounce},
        {"easeOutInBounce", easeOutInBounce},
    };
    // Matching is exact and case-sensitive. Tween turns the nullptr of an unknown name into
    // linear.
    for (const auto& [key, transition] : table) {
        if (key == name) return transition;
    }
    return nullptr;
}

}  // namespace halvane::runtime::Transitions
