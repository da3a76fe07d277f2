/*
 * Forwards the program's graphics calls to the platform window layer when the build defines
 * TESSALY_HAVE_GRAPHICS. Otherwise each call gives a fixed result: no window with an error text,
 * no splash, and key code 0.
 */
#include "app/graphics.h"

#include <cstdio>

#include "world/text.h"

namespace tessaly {

#ifdef TESSALY_HAVE_GRAPHICS

bool graphicsAvailable() { return true; }

std::unique_ptr<Window> openWindow(const WindowSettings& settings, std::string& error) {
    return createWindow(settings, error);
}

std::unique_ptr<Splash> openSplash(const PixelData* picture) { return showSplash(picture); }

void showError(const std::string& title, const std::string& message, bool headless) {
    showErrorMessage(title, message, headless);
}

int virtualKeyByDisplayName(const std::string& name) { return virtualKeyFromName(name); }

#else

bool graphicsAvailable() { return false; }

std::unique_ptr<Window> openWindow(const WindowSettings&, std::string& error) {
    error = "this build has no graphics layer";
    return nullptr;
}

std::unique_ptr<Splash> openSplash(const PixelData*) { return nullptr; }

// Without a window the message goes to standard error as "title: message", converted to UTF-8
// because texts are held in Windows-1252; headless makes no difference here.
void showError(const std::string& title, const std::string& message, bool) {
    std::fprintf(stderr, "%s: %s\n", cp1252ToUtf8(title).c_str(), cp1252ToUtf8(message).c_str());
}

int virtualKeyByDisplayName(const std::string&) { return 0; }

#endif

}  // namespace tessaly
