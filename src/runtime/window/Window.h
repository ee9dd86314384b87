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
    // The top-left corner of the drawing area on the screen (root coordinates under X11).
    int x() const;
    int y() const;
    // The X11 window id, for keeping another toolkit's window over this one; 0 elsewhere.
    unsigned long x11Window() const;
    bool isShown() const;
    // Gives the window the keyboard focus (also where no window manager does so), raising it or not.
    void takeFocus(bool raise);

    void minimize();
    void restore();
    bool isMinimized() const;
    bool hasFocus() const;

private:
    SDL_Window* window_ = nullptr;
};

}  // namespace halvane::runtime
