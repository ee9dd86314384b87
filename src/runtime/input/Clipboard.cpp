/*
 * Reads and writes clipboard text through SDL while its video subsystem is initialised, and
 * otherwise through a string kept in the current AppContext.
 */
#include "runtime/input/Clipboard.h"

#include "runtime/core/AppContext.h"

#include <SDL.h>

namespace halvane::runtime {
namespace {

bool hasSystemClipboard() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

struct OwnClipboard {
    std::string text;
};

std::string& ownClipboard() { return AppContext::current().get<OwnClipboard>().text; }

}  // namespace

std::string Clipboard::text() {
    if (!hasSystemClipboard()) return ownClipboard();
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    // SDL allocates the string it returns, so it is copied first and then freed; SDL_free accepts
    // null.
    SDL_free(text);
    return copy;
}

void Clipboard::setText(std::string_view text) {
    if (!hasSystemClipboard()) {
        ownClipboard() = std::string(text);
        return;
    }
    SDL_SetClipboardText(std::string(text).c_str());
}

}  // namespace halvane::runtime
