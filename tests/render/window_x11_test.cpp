// The real window under a virtual X display (Xvfb): Alt+Enter and resizing keep the game
// whole and a click on the same game pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/impl/output_area.h"
#include "support/virtual_display.h"
#include "platform/window.h"

namespace tessaly {
namespace {

using test::VirtualDisplay;

struct Fixture {
    std::unique_ptr<Window> window;
    SDL_Window* sdl = nullptr;

    void push(SDL_Event event) {
        event.key.windowID = SDL_GetWindowID(sdl);
        SDL_PushEvent(&event);
    }
    void altEnter() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        push(e);
        for (const InputEvent& event : window->pollEvents()) EXPECT_NE(event.kind, InputKind::keyDown);  // swallowed
    }
    // Waits for the window to take a size.
    bool sizeBecomes(int w, int h) {
        for (int i = 0; i < 100; ++i) {
            window->pollEvents();
            int cw = 0, ch = 0;
            SDL_GetWindowSize(sdl, &cw, &ch);
            if (cw == w && ch == h) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The game pixel a click at a window pixel lands on.
    PixelPoint clickAt(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(sdl);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        for (const InputEvent& event : window->pollEvents())
            if (event.kind == InputKind::mouseDown) return {event.x, event.y};
        return {-1, -1};
    }
};

TEST(WindowOnX11, AltEnterAndResizingKeepClicksOnTheSameGamePixel) {
    test::VirtualDisplay display;
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    WindowSettings settings;
    settings.title = "test";
    settings.windowed = true;
    std::string error;
    Fixture f;
    f.window = createWindow(settings, error);
    ASSERT_TRUE(f.window) << error;
    f.sdl = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(f.sdl);
    ASSERT_TRUE(f.sizeBecomes(640, 480));
    EXPECT_EQ(f.clickAt(100, 50).x, 100);

    f.altEnter();  // full screen: twice the size, bars above and below
    ASSERT_TRUE(f.sizeBecomes(1280, 1024));
    const PixelRect full = letterbox(1280, 1024, 640, 480);
    EXPECT_EQ(full.y, 32);
    PixelPoint p = f.clickAt(full.x + 2 * 100 + 1, full.y + 2 * 50 + 1);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);

    f.altEnter();  // back to the window
    ASSERT_TRUE(f.sizeBecomes(640, 480));
    SDL_SetWindowSize(f.sdl, 1000, 600);  // the player drags the window larger
    ASSERT_TRUE(f.sizeBecomes(1000, 600));
    p = f.clickAt(180 + 100, 60 + 50);  // shown once, centred
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);
}

}  // namespace
}  // namespace tessaly
