#pragma once

#include "controls/ListItemRendererView.h"
#include "runtime/display/Image.h"

#include <memory>

namespace halvane {

// The cell at the end of a row while more photos are being fetched.
class PhotosListLoadingItemView : public ListItemRendererView {
public:
    void initialize() override;

    const std::shared_ptr<runtime::Image>& image() const { return image_; }
    std::string className() const override { return "PhotosListLoadingItemView"; }

protected:
    void validateSize() override;

private:
    std::shared_ptr<runtime::Image> image_;
};

}  // namespace halvane
