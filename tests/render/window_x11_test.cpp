// The real window under a virtual X display (Xvfb): Alt+Enter and resizing keep the game
// whole and a click on the same game pixel.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/impl/output_area.h"
#include "platform/window.h"

extern char** environ;

namespace tessaly {
namespace {

// An Xvfb of 1280 x 1024 on a free display number; not started when Xvfb is missing.
class VirtualDisplay {
public:
    VirtualDisplay() {
        for (int n = 97; n < 140 && pid_ < 0; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string display = ":" + std::to_string(n);
            std::vector<std::string> args = {"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
            posix_spawn_file_actions_destroy(&actions);
            if (pid_ < 0) return;
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!std::filesystem::exists(socket)) return;
            setenv("DISPLAY", display.c_str(), 1);
            ready_ = true;
        }
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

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
    VirtualDisplay display;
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
