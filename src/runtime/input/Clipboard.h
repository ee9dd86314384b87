#pragma once

#include <string>
#include <string_view>

namespace halvane::runtime {

// The system clipboard's text. Without a video device (headless runs, tests) the clipboard is the
// process's own, so copy and paste still work within the app.
class Clipboard {
public:
    static std::string text();
    static void setText(std::string_view text);
};

}  // namespace halvane::runtime
