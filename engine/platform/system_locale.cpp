#include "engine/platform/system_locale.h"

#include <SDL.h>

namespace engine {

std::vector<std::string> PreferredLocales() {
    std::vector<std::string> out;
    // SDL reads the platform's own list (LANGUAGE and friends on Linux); it needs no SDL_Init.
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return out;
    for (const SDL_Locale* l = locales; l->language; ++l) {
        std::string code = l->language;
        if (l->country) code += std::string("_") + l->country;
        out.push_back(std::move(code));
    }
    SDL_free(locales);
    return out;
}

}  // namespace engine
