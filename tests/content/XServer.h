#pragma once
// A round trip to the X server of a window, kept apart from the tests because Xlib's macros
// (None, Status, ...) clash with the engine's names.
#include <SDL.h>

namespace test {

// Returns once the X server has carried out every request this program made on `window`'s
// display; nothing happens on other video drivers.
void WaitForXServer(SDL_Window* window);

}  // namespace test
