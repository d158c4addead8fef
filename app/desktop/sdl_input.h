// SDL's keyboard and mouse events as the platform's input.
#pragma once

#include "app/desktop/sdl_display.h"

#include <SDL.h>

namespace desktop {

// The virtual key of an SDL key, 0 for a key the platform has none for.
WPARAM virtualKeyOf(SDL_Keycode key);

// Feeds the platform a keyboard, mouse or wheel event; false for an event of
// another kind.
bool feedInput(const SDL_Event& event, const SdlDisplay& display);

} // namespace desktop
