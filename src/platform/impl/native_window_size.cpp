#include "platform/impl/native_window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tessaly {

namespace {

#ifdef SDL_VIDEO_DRIVER_X11
bool x11WindowSize(SDL_Window* window, NativeWindowSize& size) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes{};
    // A round trip: requests SDL still holds are sent first, so a resize the server
    // carried out at once is already seen.
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    if (attributes.width <= 0 || attributes.height <= 0) return false;
    size = {attributes.width, attributes.height, attributes.width, attributes.height};
    return true;
}
#else
bool x11WindowSize(SDL_Window*, NativeWindowSize&) { return false; }
#endif

}  // namespace

NativeWindowSize nativeWindowSize(SDL_Window* window) {
    NativeWindowSize size;
    if (x11WindowSize(window, size)) return size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    SDL_GL_GetDrawableSize(window, &size.pixelWidth, &size.pixelHeight);
    return size;
}

}  // namespace tessaly
