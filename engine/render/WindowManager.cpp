/*
 * Asks the X server whether the root window carries a window manager's check property; a build
 * without X11 support, a missing window or another video system answers true without asking.
 */
#include "engine/render/WindowManager.h"

#include <SDL_syswm.h>

#if defined(ORB_HAVE_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace engine {

bool WindowManagerRuns(SDL_Window* window) {
#if defined(ORB_HAVE_X11)
    SDL_SysWMinfo wm;
    // SDL needs the caller's version filled in before the query.
    SDL_VERSION(&wm.version);
    if (!window || !SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return true;
    ::Display* display = wm.info.x11.display;
    // A running window manager names its check window on the root window (the freedesktop.org
    // window manager hints).
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data);
    // A missing property still returns Success, with type None and count 0, so the status alone is
    // not enough.
    bool runs = status == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return runs;
#else
    (void)window;
    return true;
#endif
}

}  // namespace engine
