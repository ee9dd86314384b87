#pragma once

#include "runtime/pixels/Bitmap.h"
#include "runtime/textures/Texture.h"

#include <memory>

namespace halvane {

// A drawn strip of film negative: a dark vertical gradient with a row of transparent sprocket holes
// along the top and the bottom edge. The drawing is a whole number of hole pitches wide, so it can
// be shifted by whole pitches without a seam, and has one transparent row above and below.
class NegativeTexture {
public:
    // Without a height the photo area between the borders is exactly `width` high; with a maxHeight
    // the border thins (down to a floor) to keep the negative within it.
    explicit NegativeTexture(double width, double height = 0, double maxHeight = 0);

    std::shared_ptr<runtime::Texture> texture;
    int borderHeight = 0;
    int distanceBetweenPhotos = 0;
    int holesHeight = 0;
    int holesWidth = 0;
    int distanceBetweenHoles = 0;
    int holeDistanceFromBorder = 0;
    int totalHolesCount = 0;
    int oneHoleAndDistanceWidth = 0;
    // The drawing's width (whole pitches) and height (without the two transparent rows).
    int drawnWidth = 0;
    int drawnHeight = 0;
    // The border ratio the negative was drawn with.
    double borderRatio = 0;

    const runtime::Bitmap& bitmap() const { return negativeBitmapData_; }

private:
    void draw();

    runtime::Bitmap negativeBitmapData_;
};

}  // namespace halvane
