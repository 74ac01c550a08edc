#pragma once
// What the desktop around a window can do for it. Fullscreen is the window manager's to grant:
// on an X display without one, a request for it goes unanswered and the window keeps its size
// while SDL already draws for the whole display.
#include <SDL.h>

namespace engine {

// False only on an X display that has no window manager running; true elsewhere (other video
// systems grant fullscreen themselves).
bool WindowManagerRuns(SDL_Window* window);

}  // namespace engine
