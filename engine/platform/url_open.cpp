#include "engine/platform/url_open.h"

#include <SDL.h>

namespace engine {

bool OpenUrlInSystem(const std::string& url, std::string* error) {
    // SDL starts the desktop's opener (xdg-open on Linux) with the address as one argument,
    // never through a shell; it needs no SDL_Init.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

}  // namespace engine
