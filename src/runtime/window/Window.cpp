/*
 * Wraps one SDL window: the constructor makes it and the destructor destroys it, so the handle
 * lives exactly as long as the object. Sizes, positions and flags are asked of SDL at each call
 * and not kept here, so a change made by the user or the window manager shows at the next call.
 */
#include "runtime/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <stdexcept>

namespace halvane::runtime {

Window::Window(const std::string& title, int width, int height) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN);
    // Throwing from the constructor means the destructor does not run, and there is no window to
    // destroy.
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
}

Window::~Window() { SDL_DestroyWindow(window_); }

unsigned Window::id() const { return SDL_GetWindowID(window_); }

int Window::width() const {
    int w = 0;
    SDL_GetWindowSize(window_, &w, nullptr);
    return w;
}

int Window::height() const {
    int h = 0;
    SDL_GetWindowSize(window_, nullptr, &h);
    return h;
}

int Window::x() const {
    int x = 0;
    SDL_GetWindowPosition(window_, &x, nullptr);
    return x;
}

int Window::y() const {
    int y = 0;
    SDL_GetWindowPosition(window_, nullptr, &y);
    return y;
}

unsigned long Window::x11Window() const {
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct the caller was built with; unset,
    // the query below fails.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    // The X11 field exists only where SDL was built with X11, and such a build may still run on
    // another driver, hence both checks.
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

bool Window::isShown() const {
    const auto flags = SDL_GetWindowFlags(window_);
    // A minimized window can still carry the shown flag, so that flag alone does not tell.
    return (flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

void Window::takeFocus(bool raise) {
    if (raise) SDL_RaiseWindow(window_);
    // Without a window manager raising hands over no focus.
    SDL_SetWindowInputFocus(window_);
}

void Window::minimize() { SDL_MinimizeWindow(window_); }
void Window::restore() { SDL_RestoreWindow(window_); }
bool Window::isMinimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
bool Window::hasFocus() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

}  // namespace halvane::runtime
