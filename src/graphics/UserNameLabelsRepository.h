#pragma once

#include "graphics/BitmapFontAtlas.h"
#include "graphics/BitmapFontLabel.h"
#include "graphics/Label.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace halvane {

// Hands out the user-name labels of the small strips. Names made only of the atlas' characters are
// composed from one shared atlas and kept for the whole run, one label per name; any other name
// gets a fresh text label that is disposed when its strip lets it go. The repository sits hidden on
// the stage so that labels in it can be laid out unseen.
class UserNameLabelsRepository : public runtime::DisplayObjectContainer {
public:
    static constexpr std::string_view FONT_NAME = "Quicksand Bold";
    static constexpr int FONT_SIZE = 20;
    static constexpr std::uint32_t FONT_COLOR = 0xFFFFFF;
    static constexpr std::string_view CHARACTERS =
        " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_[]#@";
    static constexpr double FALLBACK_FONT_SIZE = 20;

    static UserNameLabelsRepository& instance();
    // Creates the repository and adds it, hidden, to the stage.
    static void initInstance(runtime::Stage& stage);
    static bool hasInstance();
    // Takes the repository off the stage and forgets it (tests).
    static void resetInstance();

    UserNameLabelsRepository();

    // Builds a new atlas and the wrapping width (the height of a photo in a strip). Labels built
    // before keep their atlas.
    void resize();
    // The label to show; the caller adds it to its own view and gives it back through
    // finishedWithLabel.
    std::shared_ptr<Label> getLabelForUserName(const std::string& userName);
    // Builds, lays out and keeps a bitmap-font label for the name.
    std::shared_ptr<BitmapFontLabel> buildLabelForUserName(const std::string& userName);
    // A text label is disposed; a bitmap-font label comes back here for the next request.
    void finishedWithLabel(const std::shared_ptr<Label>& label);

    int maxLabelWidth() const { return maxLabelWidth_; }
    const std::shared_ptr<BitmapFontAtlas>& atlas() const { return atlas_; }

private:
    // Height of the dark border of a strip, at the top and at the bottom alike.
    static int stripBorderHeight();

    std::shared_ptr<BitmapFontAtlas> atlas_;
    std::unordered_map<std::string, std::shared_ptr<BitmapFontLabel>> userNameToLabel_;
    int maxLabelWidth_ = 0;
};

}  // namespace halvane
