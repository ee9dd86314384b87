#pragma once

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

namespace halvane {

// Proportions of the film drawing, prompt thresholds, platform flags, and the sizes derived once from
// the stage. Every length follows the stage width or the strip height; font sizes follow the stage
// height through applyScreenSize (reference height 800).
class Constants {
public:
    static constexpr std::string_view APP_NAME = "Halvane";
    static constexpr double STRIP_HEIGHT_TO_STRIP_BORDER_RATIO = 0.08;
    static constexpr double STRIP_BORDER_TO_HOLES_HEIGHT_RATIO = 0.7;
    static constexpr double STRIP_HEIGHT_TO_DISTANCE_BETWEEN_PHOTOS_RATIO = 0.04;
    static constexpr double STRIP_HOLES_HEIGHT_TO_HOLES_WIDTH_RATIO = 1.5;
    static constexpr double STRIP_HOLES_WIDTH_TO_DISTANCE_BETWEEN_HOLES_RATIO = 1.25;
    static constexpr double STRIP_HEIGHT_TO_DISTANCE_BETWEEN_STRIPS_RATIO = 0.1;
    static constexpr double STRIP_ROTATION = 0.1;
    static constexpr double STRIP_ROTATION_TAN = 0.10033467208545055;
    static constexpr int STRIPS_COUNT = 4;
    static constexpr double STAGE_WIDTH_TO_COMMENT_PROFILE_PICTURE_WIDTH_RATIO = 0.125;
    static constexpr std::string_view TEXT_BOX_FONT_NAME = "Quicksand Book";
    static constexpr int TEXT_BOX_FONT_SIZE = 20;
    static constexpr double STAGE_WIDTH_TO_BUTTON_WIDTH_RATIO = 0.09;
    static constexpr int NUMBER_OF_DAYS_BEFORE_ASKING_FOR_LIKE = 4;
    static constexpr int NUMBER_OF_DAYS_BEFORE_ASKING_FOR_CONTRIBUTION = 10;
    static constexpr int MAX_TIMES_TO_ASK = 3;

    static inline bool isAndroid = false;
    static inline bool isIOS = false;

    static inline int STRIP_HEIGHT = 0;
    static inline int DISTANCE_BETWEEN_STRIPS = 0;
    static inline int COMMENT_PROFILE_PICTURE_WIDTH = 0;
    static inline int COMMENT_PROFILE_PICTURE_ROTATED_WIDTH = 0;
    static inline double SCREEN_SIZE_RATIO = std::numeric_limits<double>::quiet_NaN();
    static inline double DISTANCE_BETWEEN_CONTROLS = 0;
    static inline int TEXT_BOX_LINE_HEIGHT = 0;
    static inline int CORNER_BACK_BUTTON_HEIGHT = 0;

    // Sets the platform flags from the device-manufacturer text.
    static void init(std::string_view deviceManufacturer);
    static void initSizeConstants(double stageWidth, double stageHeight);
    static int applyScreenSize(double size);
    // The message, a line feed, then the stack trace (empty where none can be had).
    static std::string errorToString(const std::exception& error);
    static std::string errorToString(std::exception_ptr error);
    // Back to the state before init and initSizeConstants (tests).
    static void reset();

private:
    static constexpr double STAGE_WIDTH_TO_DISTANCE_BETWEEN_CONTROLS_RATIO = 0.02;
};

}  // namespace halvane
