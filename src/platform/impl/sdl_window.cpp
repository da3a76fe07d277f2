#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/impl/gl_canvas.h"
#include "platform/impl/input_text.h"
#include "platform/impl/key_codes.h"
#include "platform/impl/native_window_size.h"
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

// SDL's controller buttons to ours; the triggers are axes and are translated apart.
const std::unordered_map<int, PadButton>& padButtons() {
    static const std::unordered_map<int, PadButton> table = {
        {SDL_CONTROLLER_BUTTON_A, PadButton::a},
        {SDL_CONTROLLER_BUTTON_B, PadButton::b},
        {SDL_CONTROLLER_BUTTON_X, PadButton::x},
        {SDL_CONTROLLER_BUTTON_Y, PadButton::y},
        {SDL_CONTROLLER_BUTTON_START, PadButton::start},
        {SDL_CONTROLLER_BUTTON_BACK, PadButton::back},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::leftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::rightShoulder},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::dpUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::dpDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::dpLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::dpRight},
    };
    return table;
}

// A trigger is pressed past half its travel and released below a quarter, so one
// resting near the middle does not chatter.
constexpr int kTriggerPress = 16384, kTriggerRelease = 8192;

// The mappings a player adds for a controller SDL does not know, one line each as in
// SDL's database; SDL itself also reads SDL_GAMECONTROLLERCONFIG and
// SDL_GAMECONTROLLERCONFIG_FILE.
std::filesystem::path playerMappingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if (config && *config)
        folder = config;
    else if (home && *home)
        folder = std::filesystem::path(home) / ".config";
    else
        return {};
    return folder / "tessaly" / "gamecontrollerdb.txt";
}

// The controllers plugged in, their sticks and triggers as last reported.
class Controllers {
public:
    ~Controllers() {
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void start() {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // played without controllers
        started_ = true;
        const std::filesystem::path mappings = playerMappingsFile();
        std::error_code ec;
        if (!mappings.empty() && std::filesystem::is_regular_file(mappings, ec))
            SDL_GameControllerAddMappingsFromFile(mappings.string().c_str());
        // Controllers already plugged in arrive as "added" events like later ones.
    }

    // True when the event was a controller's.
    bool take(const SDL_Event& event, std::vector<InputEvent>& out) {
        switch (event.type) {
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which))
                    pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))] = {controller};
                return true;
            case SDL_CONTROLLERDEVICEREMOVED:
                unplugged(event.cdevice.which, out);
                return true;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                auto found = padButtons().find(event.cbutton.button);
                if (found != padButtons().end())
                    out.push_back(buttonEvent(found->second, event.type == SDL_CONTROLLERBUTTONDOWN));
                return true;
            }
            case SDL_CONTROLLERAXISMOTION:
                axis(event.caxis, out);
                return true;
            default:
                return false;
        }
    }

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        int axes[SDL_CONTROLLER_AXIS_MAX] = {};
        bool triggers[2] = {};
    };

    static InputEvent buttonEvent(PadButton button, bool down) {
        InputEvent e;
        e.kind = down ? InputKind::padDown : InputKind::padUp;
        e.button = static_cast<int>(button);
        return e;
    }

    static InputEvent stickEvent(PadStick stick, int x, int y) {
        InputEvent e;
        e.kind = InputKind::padStick;
        e.button = static_cast<int>(stick);
        e.x = x;
        e.y = y;
        return e;
    }

    void axis(const SDL_ControllerAxisEvent& motion, std::vector<InputEvent>& out) {
        auto found = pads_.find(motion.which);
        if (found == pads_.end() || motion.axis >= SDL_CONTROLLER_AXIS_MAX) return;
        Pad& pad = found->second;
        pad.axes[motion.axis] = motion.value;
        switch (motion.axis) {
            case SDL_CONTROLLER_AXIS_LEFTX:
            case SDL_CONTROLLER_AXIS_LEFTY:
                out.push_back(stickEvent(PadStick::left, pad.axes[SDL_CONTROLLER_AXIS_LEFTX],
                                         pad.axes[SDL_CONTROLLER_AXIS_LEFTY]));
                break;
            case SDL_CONTROLLER_AXIS_RIGHTX:
            case SDL_CONTROLLER_AXIS_RIGHTY:
                out.push_back(stickEvent(PadStick::right, pad.axes[SDL_CONTROLLER_AXIS_RIGHTX],
                                         pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]));
                break;
            default: {
                const bool left = motion.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
                bool& pressed = pad.triggers[left ? 0 : 1];
                const bool now = pressed ? motion.value >= kTriggerRelease : motion.value >= kTriggerPress;
                if (now != pressed)
                    out.push_back(buttonEvent(left ? PadButton::leftTrigger : PadButton::rightTrigger, now));
                pressed = now;
            }
        }
    }

    // A controller pulled out lets go of its sticks and of the held Back button, so
    // the pointer does not drift on and no name display sticks.
    void unplugged(SDL_JoystickID id, std::vector<InputEvent>& out) {
        auto found = pads_.find(id);
        if (found == pads_.end()) return;
        SDL_GameControllerClose(found->second.controller);
        pads_.erase(found);
        out.push_back(stickEvent(PadStick::left, 0, 0));
        out.push_back(stickEvent(PadStick::right, 0, 0));
        out.push_back(buttonEvent(PadButton::back, false));
    }

    bool started_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
};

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
    bool fullScreen() const override { return fullScreen_; }

private:
    bool measure();
    bool changesSize(const SDL_Event& event) const;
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
    Controllers controllers_;
    NativeWindowSize size_;    // what the window really is, never what was asked for
    bool fullScreen_ = false;  // the window covers its display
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
    if (s.controllers) controllers_.start();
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
    if (!s.headless) {
        measure();
        // The canvas belongs to this window and goes first.
        output.drawableSize = [this](int& w, int& h) {
            w = size_.pixelWidth;
            h = size_.pixelHeight;
        };
    }
    canvas_ = createGlCanvas(SDL_GL_GetProcAddress, s.backBufferWidth, s.backBufferHeight, std::move(output), error);
    return canvas_ != nullptr;
}

// The window's real size, and whether it covers its display: a window manager may
// refuse or delay full screen, and the user or the display may change the size.
// True when the size changed.
bool SdlWindow::measure() {
    const NativeWindowSize before = size_;
    size_ = nativeWindowSize(window_);
    SDL_Rect display{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    fullScreen_ = index >= 0 && SDL_GetDisplayBounds(index, &display) == 0 && size_.width >= display.w &&
                  size_.height >= display.h;
    return size_.pixelWidth != before.pixelWidth || size_.pixelHeight != before.pixelHeight;
}

bool SdlWindow::changesSize(const SDL_Event& event) const {
    if (settings_.headless) return false;
    if (event.type == SDL_DISPLAYEVENT) return true;
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_EXPOSED:
            return true;
        default:
            return false;
    }
}

PixelRect SdlWindow::outputArea() const {
    if (settings_.headless) return {0, 0, settings_.backBufferWidth, settings_.backBufferHeight};
    return letterbox(size_.pixelWidth, size_.pixelHeight, settings_.backBufferWidth, settings_.backBufferHeight);
}

// Mouse positions come in window units, which high-density displays draw with more
// pixels each.
PixelPoint SdlWindow::toBackBuffer(int x, int y) const {
    if (!settings_.headless && size_.width > 0 && size_.height > 0) {
        x = int(int64_t(x) * size_.pixelWidth / size_.width);
        y = int(int64_t(y) * size_.pixelHeight / size_.height);
    }
    return windowToBackBuffer(outputArea(), settings_.backBufferWidth, settings_.backBufferHeight, x, y);
}

std::vector<InputEvent> SdlWindow::pollEvents() {
    std::vector<InputEvent> events;
    SDL_Event event;
    bool contentLost = false;
    while (SDL_PollEvent(&event)) {
        const bool exposed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED;
        if (changesSize(event) && (measure() || exposed)) contentLost = true;
        if (takeFullScreenToggle(event) || controllers_.take(event, events)) continue;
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

// The switch goes by what the window became, not by what was last asked: after a
// refused full-screen request the next Alt+Enter asks again (a window manager that is
// only slow then gets the request twice, which leaves full screen on).
void SdlWindow::toggleFullScreen() {
    const bool asked = SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (fullScreen_ || asked) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, settings_.clientWidth, settings_.clientHeight);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!fullScreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (measure()) canvas_->showAgain();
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
            out.text = typedTextToCp1252(event.text.text);
            break;
        default:
            return;
    }
    events.push_back(std::move(out));
}

void SdlWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, cp1252ToUtf8(title).c_str()); }

void SdlWindow::setMousePosition(int x, int y) {
    if (settings_.headless) return;
    PixelPoint p = backBufferToWindow(outputArea(), settings_.backBufferWidth, settings_.backBufferHeight, x, y);
    if (size_.pixelWidth > 0 && size_.pixelHeight > 0) {
        p.x = int(int64_t(p.x) * size_.width / size_.pixelWidth);
        p.y = int(int64_t(p.y) * size_.height / size_.pixelHeight);
    }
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
