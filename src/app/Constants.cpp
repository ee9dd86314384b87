/*
 * Fills the shared platform flags and layout sizes that other code reads as plain statics. Until
 * init and initSizeConstants have run, the flags are false, the sizes 0 and the screen ratio NaN.
 * A new derived size belongs in both initSizeConstants and reset, or it would outlive a reset.
 */
#include "app/Constants.h"

#include "runtime/core/AppContext.h"

#include <numbers>

namespace halvane {

namespace {
const runtime::AppContext::Reset resetConstants(&Constants::reset);
}

void Constants::init(std::string_view deviceManufacturer) {
    isAndroid = deviceManufacturer.find("Android") != std::string_view::npos;
    isIOS = deviceManufacturer.find("iOS") != std::string_view::npos;
}

// Lengths are cut to whole pixels. A 540x960 stage gives strips of 960 / 5 = 192, a strip distance
// of 19, a profile picture of 67 (from 67.5) and a control distance of 10.
void Constants::initSizeConstants(double stageWidth, double stageHeight) {
    STRIP_HEIGHT = static_cast<int>(stageHeight / (STRIPS_COUNT + 1));
    DISTANCE_BETWEEN_STRIPS = static_cast<int>(STRIP_HEIGHT * STRIP_HEIGHT_TO_DISTANCE_BETWEEN_STRIPS_RATIO);
    COMMENT_PROFILE_PICTURE_WIDTH = static_cast<int>(stageWidth * STAGE_WIDTH_TO_COMMENT_PROFILE_PICTURE_WIDTH_RATIO);
    const double w = COMMENT_PROFILE_PICTURE_WIDTH;
    // The upright box around the tilted square: half the diagonal times the cosine of its angle to
    // the axis, doubled. A width of 67 gives 73.
    COMMENT_PROFILE_PICTURE_ROTATED_WIDTH =
        static_cast<int>(std::sqrt(2 * w * w) * 0.5 * std::cos(std::numbers::pi / 4 - STRIP_ROTATION) * 2);
    SCREEN_SIZE_RATIO = stageHeight / 800;
    DISTANCE_BETWEEN_CONTROLS = std::trunc(stageWidth * STAGE_WIDTH_TO_DISTANCE_BETWEEN_CONTROLS_RATIO);
    // TEXT_BOX_LINE_HEIGHT is measured with the text measurer, which sets it once fonts are loaded.
    CORNER_BACK_BUTTON_HEIGHT = static_cast<int>(stageWidth * std::tan(STRIP_ROTATION));
}

// Needs initSizeConstants first, as converting NaN to int is undefined. On a stage 1000 high, 42
// becomes 52 (from 52.5).
int Constants::applyScreenSize(double size) { return static_cast<int>(SCREEN_SIZE_RATIO * size); }

std::string Constants::errorToString(const std::exception& error) {
    // C++ exceptions carry no stack trace.
    return std::string(error.what()) + "\n";
}

std::string Constants::errorToString(std::exception_ptr error) {
    try {
        // Rethrowing a null pointer is not allowed, so a null one skips to the bare line feed
        // below.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorToString(e);
    } catch (...) {
        return "Unknown error\n";
    }
    return "\n";
}

void Constants::reset() {
    isAndroid = isIOS = false;
    STRIP_HEIGHT = DISTANCE_BETWEEN_STRIPS = COMMENT_PROFILE_PICTURE_WIDTH = 0;
    COMMENT_PROFILE_PICTURE_ROTATED_WIDTH = TEXT_BOX_LINE_HEIGHT = CORNER_BACK_BUTTON_HEIGHT = 0;
    SCREEN_SIZE_RATIO = std::numeric_limits<double>::quiet_NaN();
    DISTANCE_BETWEEN_CONTROLS = 0;
}

}  // namespace halvane
