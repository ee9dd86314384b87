#include "runtime/window/Window.h"

#include <SDL.h>

#include <stdexcept>

namespace halvane::runtime {

Window::Window(const std::string& title, int width, int height) {
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN);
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

void Window::minimize() { SDL_MinimizeWindow(window_); }
void Window::restore() { SDL_RestoreWindow(window_); }
bool Window::isMinimized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
bool Window::hasFocus() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

}  // namespace halvane::runtime
