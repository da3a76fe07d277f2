// The real window under a virtual X display (Xvfb), with and without a window manager:
// whatever the window becomes after Alt+Enter or a resize, the whole picture shows in
// it, centred at the largest whole-number scale that fits, and a click lands on the game
// pixel drawn under it. Sizes and pixels are read from the X server itself.
#include <gtest/gtest.h>
// After Google Test: the X11 headers define None, Bool and Status as macros.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/impl/output_area.h"
#include "platform/window.h"
#include "support/virtual_display.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// An Xvfb of the given size, optionally with openbox, which honours full-screen
// requests; not ready when either program is missing.
class VirtualDisplay {
public:
    VirtualDisplay(const char* size, bool windowManager) : xvfb_(size) {
        if (!xvfb_.ready()) return;
        x_ = XOpenDisplay(nullptr);
        if (!x_) return;
        if (windowManager) {
            windowManager_ = test::spawnQuietly({"openbox", "--sm-disable"});
            const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
            if (windowManager_ < 0 || !waitFor([&] { return hasProperty(DefaultRootWindow(x_), check); })) return;
        }
        ready_ = true;
    }
    ~VirtualDisplay() {
        if (x_) XCloseDisplay(x_);
        stop(windowManager_);
    }
    bool ready() const { return ready_; }
    Display* x() const { return x_; }

private:
    bool hasProperty(::Window window, Atom property) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(x_, window, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data);
        if (data) XFree(data);
        return items > 0;
    }

    test::VirtualDisplay xvfb_;
    pid_t windowManager_ = -1;
    Display* x_ = nullptr;
    bool ready_ = false;
};

constexpr int kGameWidth = 640, kGameHeight = 480;
constexpr Colour kBackground = 0xFF800000, kMarker = 0xFF0000FF;  // blue, red
constexpr PixelRect kMarkerRect{100, 50, 20, 10};

// Where the window really is on the root window, and its size.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
};

struct Fixture {
    explicit Fixture(const VirtualDisplay& display) : x(display.x()) {}

    Display* x;
    std::unique_ptr<Window> window;
    SDL_Window* sdl = nullptr;

    bool open() {
        WindowSettings settings;
        settings.title = "test";
        settings.windowed = true;
        std::string error;
        window = createWindow(settings, error);
        EXPECT_TRUE(window) << error;
        if (!window) return false;
        sdl = SDL_GL_GetCurrentWindow();
        if (!onX11()) return true;
        window->canvas().renderDevice(kBackground, true, [&] {
            const PixelRect& m = kMarkerRect;
            window->canvas().fillRect({float(m.x), float(m.y), float(m.width), float(m.height)}, kMarker,
                                      BlendMode::opaque);
        });
        window->canvas().present();
        return waitFor([&] { return placement().width == kGameWidth; });
    }

    bool onX11() const { return std::string_view(SDL_GetCurrentVideoDriver()) == "x11"; }

    ::Window xWindow() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(sdl, &info) ? info.info.x11.window : 0;
    }

    Placement placement() const {
        XWindowAttributes a{};
        XGetWindowAttributes(x, xWindow(), &a);
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(x, xWindow(), DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
        return {rootX, rootY, a.width, a.height};
    }

    // Polls the window (which shows its frame again when its size changed) until the
    // window has stayed the same for a moment.
    Placement settle() {
        Placement last = placement();
        int still = 0;
        waitFor([&] {
            window->pollEvents();
            const Placement now = placement();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        });
        return last;
    }

    void altEnter() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(sdl);
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
        for (const InputEvent& event : window->pollEvents()) EXPECT_NE(event.kind, InputKind::keyDown);  // swallowed
    }

    // The back-buffer pixel a click at a window pixel lands on.
    PixelPoint clickAt(PixelPoint at) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(sdl);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = at.x;
        e.button.y = at.y;
        SDL_PushEvent(&e);
        for (const InputEvent& event : window->pollEvents())
            if (event.kind == InputKind::mouseDown) return {event.x, event.y};
        return {-1, -1};
    }

    // The screen's pixels as 0xRRGGBB, rows top to bottom.
    std::vector<uint32_t> screen() const {
        const int w = DisplayWidth(x, 0), h = DisplayHeight(x, 0);
        XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, w, h, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image) return pixels;
        pixels.reserve(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int px = 0; px < w; ++px) pixels.push_back(uint32_t(XGetPixel(image, px, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    // The picture fills the letterbox of the window's real size: bars black, the game's
    // background and marker where they belong, and a click on the marker hits it.
    void expectWholePicture(const std::string& label) {
        const Placement p = placement();
        const PixelRect area = letterbox(p.width, p.height, kGameWidth, kGameHeight);
        const std::vector<uint32_t> pixels = screen();
        const int screenWidth = DisplayWidth(x, 0);
        auto at = [&](PixelPoint windowPixel) {
            return pixels[size_t(p.y + windowPixel.y) * screenWidth + p.x + windowPixel.x];
        };
        auto onScreen = [&](int gameX, int gameY) {
            return at(backBufferToWindow(area, kGameWidth, kGameHeight, gameX, gameY));
        };
        const PixelPoint marker{kMarkerRect.x + kMarkerRect.width / 2, kMarkerRect.y + kMarkerRect.height / 2};
        EXPECT_EQ(onScreen(marker.x, marker.y), 0xFF0000u) << label;
        for (PixelPoint corner : {PixelPoint{0, 0}, {kGameWidth - 1, kGameHeight - 1}, {kGameWidth - 1, 0}})
            EXPECT_EQ(onScreen(corner.x, corner.y), 0x000080u) << label << " at " << corner.x << "," << corner.y;
        if (area.x > 0) {
            EXPECT_EQ(at({area.x - 1, p.height / 2}), 0u) << label;
        }
        if (area.y > 0) {
            EXPECT_EQ(at({p.width / 2, area.y + area.height}), 0u) << label;
        }
        // Below the game's own size not every game pixel has a window pixel of its own:
        // the click lands on the marker; at whole-number scales on its very pixel.
        const PixelPoint hit = clickAt(backBufferToWindow(area, kGameWidth, kGameHeight, marker.x, marker.y));
        if (area.width >= kGameWidth) {
            EXPECT_EQ(hit.x, marker.x) << label;
            EXPECT_EQ(hit.y, marker.y) << label;
        }
        const PixelRect& m = kMarkerRect;
        EXPECT_TRUE(hit.x >= m.x && hit.x < m.x + m.width && hit.y >= m.y && hit.y < m.y + m.height) << label;
    }
};

size_t differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST(WindowOnX11, RefusedFullScreenKeepsTheWindowedPictureAndResizesFitTheGame) {
    VirtualDisplay display("1280x1024", false);  // nothing carries out a full-screen request
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    Fixture f(display);
    ASSERT_TRUE(f.open());
    if (!f.onX11()) GTEST_SKIP() << "SDL's video runs on another driver in this process (ctest runs each test alone)";
    const Placement windowed = f.settle();
    f.expectWholePicture("windowed");
    const std::vector<uint32_t> before = f.screen();

    for (int press = 1; press <= 2; ++press) {  // asked twice, refused twice
        f.altEnter();
        EXPECT_EQ(f.settle(), windowed);
        EXPECT_FALSE(f.window->fullScreen());
        EXPECT_LE(differingPixels(before, f.screen()), 16u) << "press " << press;
        f.expectWholePicture("after Alt+Enter");
    }

    struct Size {
        int width, height;
    };
    for (Size size : {Size{641, 479}, Size{1000, 300}, Size{1280, 990}}) {
        // As the player or a window manager would.
        XMoveResizeWindow(display.x(), f.xWindow(), 0, 0, size.width, size.height);
        XFlush(display.x());
        const Placement p = f.settle();
        ASSERT_EQ(p.width, size.width);
        ASSERT_EQ(p.height, size.height);
        f.expectWholePicture(std::to_string(size.width) + "x" + std::to_string(size.height));
    }
}

TEST(WindowOnX11, FullScreenGrantedByTheWindowManagerShowsTheGameScaledAndBack) {
    VirtualDisplay display("1280x1024", true);
    if (!display.ready()) GTEST_SKIP() << "Xvfb or openbox is not available";
    Fixture f(display);
    ASSERT_TRUE(f.open());
    if (!f.onX11()) GTEST_SKIP() << "SDL's video runs on another driver in this process (ctest runs each test alone)";
    f.settle();
    EXPECT_FALSE(f.window->fullScreen());

    f.altEnter();
    ASSERT_TRUE(waitFor([&] {
        f.window->pollEvents();
        return f.placement() == Placement{0, 0, 1280, 1024};
    }));
    f.settle();
    EXPECT_TRUE(f.window->fullScreen());
    EXPECT_EQ(letterbox(1280, 1024, kGameWidth, kGameHeight).y, 32);  // twice the size, bars above and below
    f.expectWholePicture("full screen");

    f.altEnter();
    ASSERT_TRUE(waitFor([&] {
        f.window->pollEvents();
        return f.placement().width == kGameWidth && f.placement().height == kGameHeight;
    }));
    f.settle();
    EXPECT_FALSE(f.window->fullScreen());
    f.expectWholePicture("back in the window");
}

}  // namespace
}  // namespace tessaly
