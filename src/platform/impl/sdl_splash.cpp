#include <SDL.h>
#include <SDL_shape.h>

#include <string_view>
#include <vector>

#include "platform/loading_panel.h"
#include "platform/window.h"

namespace tessaly {
namespace {

// Larger than any screen: such a picture is refused rather than made into a window.
constexpr int kMaxSplashSide = 8192;

// Drawn through the window surface, not OpenGL: the splash must not compete with the
// game window for a GL context.
class SdlSplash : public Splash {
public:
    ~SdlSplash() override {
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(int width, int height, std::vector<uint8_t> rgba) {
        pixels_ = std::move(rgba);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        videoStarted_ = true;
        // Drivers without a screen would only pretend to show it.
        const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver.empty() || driver == "offscreen" || driver == "dummy") return false;
        // X11 draws window surfaces itself; SDL would otherwise recreate the window for
        // an OpenGL texture, which loses its shape.
        if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), width, height, 32, width * 4,
                                                                  SDL_PIXELFORMAT_RGBA32);
        if (!picture) return false;
        bool shown = create(picture, width, height);
        SDL_FreeSurface(picture);
        return shown;
    }

private:
    bool create(SDL_Surface* picture, int width, int height) {
        constexpr Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR;
        const int centred = SDL_WINDOWPOS_CENTERED;
        // Shaped windows are created off screen and moved to their place once shaped.
        window_ = SDL_CreateShapedWindow("", centred, centred, width, height, flags);
        if (window_) {
            SDL_WindowShapeMode mode;
            mode.mode = ShapeModeColorKey;
            mode.parameters.colorKey = SDL_Color{1, 1, 1, 255};
            if (SDL_SetWindowShape(window_, picture, &mode) != 0) SDL_SetWindowPosition(window_, centred, centred);
        } else {
            window_ = SDL_CreateWindow("", centred, centred, width, height, flags);
            if (!window_) return false;
        }
        SDL_ShowWindow(window_);
        SDL_PumpEvents();  // lets the window map before it is drawn
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return false;
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        if (SDL_BlitSurface(picture, nullptr, target, nullptr) != 0 || SDL_UpdateWindowSurface(window_) != 0)
            return false;
        SDL_PumpEvents();
        return true;
    }

    std::vector<uint8_t> pixels_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
};

}  // namespace

std::unique_ptr<Splash> showSplash(const PixelData* picture) {
    auto splash = std::make_unique<SdlSplash>();
    bool shown = false;
    if (picture && picture->rgba) {
        if (picture->width <= 0 || picture->height <= 0 || picture->width > kMaxSplashSide ||
            picture->height > kMaxSplashSide)
            return nullptr;
        const size_t bytes = static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 4;
        std::vector<uint8_t> copy(picture->rgba, picture->rgba + bytes);
        shown = splash->open(picture->width, picture->height, std::move(copy));
    } else {
        PanelPixels panel = renderLoadingPanel();
        shown = splash->open(panel.width, panel.height, std::move(panel.rgba));
    }
    if (!shown) return nullptr;
    return splash;
}

}  // namespace tessaly
