#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace halvane::runtime {

// The app's portrait window on the desktop. Sizes are in window pixels, which are stage pixels.
class Window {
public:
    // Needs SDL's video subsystem; throws std::runtime_error when no window can be made.
    Window(const std::string& title, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    unsigned id() const;
    int width() const;
    int height() const;

    void minimize();
    void restore();
    bool isMinimized() const;
    bool hasFocus() const;

private:
    SDL_Window* window_ = nullptr;
};

}  // namespace halvane::runtime
