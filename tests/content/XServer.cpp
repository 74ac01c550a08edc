/*
 * Waits for the X server over SDL's own connection.
 */
#include "tests/content/XServer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace test {

void WaitForXServer(SDL_Window* window) {
    SDL_SysWMinfo wm;
    // The query below fails without it.
    SDL_VERSION(&wm.version);
    // False keeps queued events for SDL.
    if (window && SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11) XSync(wm.info.x11.display, False);
}

}  // namespace test
