#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "platform/impl/gl_canvas.h"
#include "platform/impl/input_text.h"
#include "platform/impl/key_codes.h"
#include "platform/impl/output_area.h"
#include "platform/window.h"
#include "world/text.h"

namespace tessaly {
namespace {

// The OpenGL driver stays loaded until the process ends. Unloading it when the window
// closes leaves its own allocations unreachable, which leak checkers then report as
// leaks of an unknown module; the process is ending anyway.
void keepGraphicsDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

constexpr int kMaxSurfaceSize = 16384;

// SDL button numbers to ours (1 left, 2 right, 3 middle).
int buttonFor(Uint8 sdlButton) {
    static const std::unordered_map<Uint8, int> buttons = {
        {SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 3}};
    auto found = buttons.find(sdlButton);
    return found == buttons.end() ? 0 : found->second;
}

class SdlWindow final : public Window {
public:
    SdlWindow(const WindowSettings& settings) : settings_(settings), start_(std::chrono::steady_clock::now()) {}
    ~SdlWindow() override;

    bool open(std::string& error);

    Canvas& canvas() override { return *canvas_; }
    std::vector<InputEvent> pollEvents() override;
    void setTitle(const std::string& title) override;
    void setMousePosition(int x, int y) override;
    double now() const override;
    int refreshRate() const override;
    bool vsyncActive() const override { return vsync_; }

private:
    PixelRect outputArea() const;
    PixelPoint toBackBuffer(int x, int y) const;
    void translate(const SDL_Event& event, std::vector<InputEvent>& events) const;
    bool takeFullScreenToggle(const SDL_Event& event);
    void toggleFullScreen();

    WindowSettings settings_;
    std::chrono::steady_clock::time_point start_;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<WindowCanvas> canvas_;
    bool vsync_ = false;
};

SdlWindow::~SdlWindow() {
    canvas_.reset();  // its GL objects need the context
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::open(std::string& error) {
    const WindowSettings& s = settings_;
    auto validSize = [](int w, int h) { return w > 0 && h > 0 && w <= kMaxSurfaceSize && h <= kMaxSurfaceSize; };
    if (!validSize(s.backBufferWidth, s.backBufferHeight) ||
        (s.windowed && !validSize(s.clientWidth, s.clientHeight))) {
        error = "invalid window size";
        return false;
    }
    // The offscreen driver gives an EGL pbuffer context without any display.
    // Overrides SDL_VIDEODRIVER from the environment too: headless means no display at all.
    if (s.headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("the video system cannot start: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // A window can be resized; the game keeps its aspect inside it (outputArea).
    Uint32 flags = SDL_WINDOW_OPENGL | (s.headless ? 0 : SDL_WINDOW_RESIZABLE);
    int width = s.clientWidth, height = s.clientHeight;
    if (s.headless) {
        width = s.backBufferWidth;
        height = s.backBufferHeight;
    }
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_DisplayMode desktop;
    if (!s.headless && !s.windowed && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // A desktop-size borderless window: no display mode switch, the game is scaled.
        // Created at the desktop's size so it covers the screen even where no window
        // manager applies the full-screen state.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        x = y = 0;
        width = desktop.w;
        height = desktop.h;
    }
    window_ = SDL_CreateWindow(cp1252ToUtf8(s.title).c_str(), x, y, width, height, flags);
    if (!window_) {
        error = std::string("the window cannot be created: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    keepGraphicsDriverLoaded();
    vsync_ = !s.headless && s.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) SDL_GL_SetSwapInterval(0);
    if (!s.headless) SDL_ShowCursor(SDL_DISABLE);  // the game draws its own cursor

    CanvasOutput output;
    output.swap = [window = window_] { SDL_GL_SwapWindow(window); };
    if (!s.headless)
        output.drawableSize = [window = window_](int& w, int& h) { SDL_GL_GetDrawableSize(window, &w, &h); };
    canvas_ = createGlCanvas(SDL_GL_GetProcAddress, s.backBufferWidth, s.backBufferHeight, std::move(output), error);
    return canvas_ != nullptr;
}

PixelRect SdlWindow::outputArea() const {
    if (settings_.headless) return {0, 0, settings_.backBufferWidth, settings_.backBufferHeight};
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return letterbox(width, height, settings_.backBufferWidth, settings_.backBufferHeight);
}

PixelPoint SdlWindow::toBackBuffer(int x, int y) const {
    return windowToBackBuffer(outputArea(), settings_.backBufferWidth, settings_.backBufferHeight, x, y);
}

std::vector<InputEvent> SdlWindow::pollEvents() {
    std::vector<InputEvent> events;
    SDL_Event event;
    bool contentLost = false;
    while (SDL_PollEvent(&event)) {
        contentLost = contentLost || (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                                                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED));
        if (takeFullScreenToggle(event)) continue;
        translate(event, events);
    }
    // Frames are presented only when they change: what the window lost is shown again
    // from the last frame.
    if (contentLost) canvas_->showAgain();
    return events;
}

// Alt+Enter switches between full screen and the window at any time; the game never
// sees the key.
bool SdlWindow::takeFullScreenToggle(const SDL_Event& event) {
    if (settings_.headless || event.type != SDL_KEYDOWN || !(event.key.keysym.mod & KMOD_ALT)) return false;
    const SDL_Scancode key = event.key.keysym.scancode;
    if (key != SDL_SCANCODE_RETURN && key != SDL_SCANCODE_KP_ENTER) return false;
    if (!event.key.repeat) toggleFullScreen();
    return true;
}

void SdlWindow::toggleFullScreen() {
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, settings_.clientWidth, settings_.clientHeight);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void SdlWindow::translate(const SDL_Event& event, std::vector<InputEvent>& events) const {
    InputEvent out;
    switch (event.type) {
        case SDL_QUIT:
            out.kind = InputKind::closeRequest;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event != SDL_WINDOWEVENT_CLOSE) return;
            out.kind = InputKind::closeRequest;
            break;
        case SDL_MOUSEMOTION: {
            out.kind = InputKind::mouseMove;
            const PixelPoint p = toBackBuffer(event.motion.x, event.motion.y);
            out.x = p.x;
            out.y = p.y;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            out.kind = event.type == SDL_MOUSEBUTTONDOWN ? InputKind::mouseDown : InputKind::mouseUp;
            out.button = buttonFor(event.button.button);
            if (out.button == 0) return;
            const PixelPoint p = toBackBuffer(event.button.x, event.button.y);
            out.x = p.x;
            out.y = p.y;
            break;
        }
        case SDL_MOUSEWHEEL: {
            int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (steps == 0) return;
            out.kind = InputKind::wheel;
            out.wheel = steps > 0 ? 1 : -1;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const PixelPoint p = toBackBuffer(x, y);
            out.x = p.x;
            out.y = p.y;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = event.type == SDL_KEYDOWN ? InputKind::keyDown : InputKind::keyUp;
            out.virtualKey = virtualKeyFor(event.key.keysym.scancode, event.key.keysym.sym);
            if (out.virtualKey == 0) return;
            break;
        case SDL_TEXTINPUT:
            out.kind = InputKind::text;
            out.text = utf8ToCp1252(event.text.text);
            break;
        default:
            return;
    }
    events.push_back(std::move(out));
}

void SdlWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, cp1252ToUtf8(title).c_str()); }

void SdlWindow::setMousePosition(int x, int y) {
    if (settings_.headless) return;
    const PixelPoint p = backBufferToWindow(outputArea(), settings_.backBufferWidth, settings_.backBufferHeight, x, y);
    SDL_WarpMouseInWindow(window_, p.x, p.y);
}

double SdlWindow::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

int SdlWindow::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}

}  // namespace

std::unique_ptr<Window> createWindow(const WindowSettings& settings, std::string& error) {
    auto window = std::make_unique<SdlWindow>(settings);
    if (!window->open(error)) return nullptr;
    return window;
}

int virtualKeyFromName(const std::string& name) {
    // Key names as SDL writes them ("Keypad +"); the key of that name on a US keyboard.
    SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN) scancode = SDL_GetScancodeFromKey(SDL_GetKeyFromName(name.c_str()));
    return usVirtualKey(scancode);
}

void showErrorMessage(const std::string& title, const std::string& message, bool headless) {
    const std::string utf8Title = cp1252ToUtf8(title), utf8Message = cp1252ToUtf8(message);
    // Without a display the box cannot show; the message still reaches the user.
    if (!headless &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Title.c_str(), utf8Message.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Message.c_str());
}

}  // namespace tessaly
