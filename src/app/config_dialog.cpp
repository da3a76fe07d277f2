/*
 * Reads, edits and writes the game's configuration file through a small dialog drawn into an RGBA
 * pixel buffer. readConfigChoices parses up to eight lines into ConfigChoices, and
 * configChoicesText writes them back in the same line order with CRLF endings. ConfigDialog turns
 * clicks on fixed rectangles and key presses into changes to its choices; a confirmation question
 * takes all input while it is shown, and render redraws the whole panel from that state.
 * runConfigDialog loads the file if there is one, runs the dialog in a window until it is finished
 * (or once with replayed input when headless), and then writes the file.
 */
#include "app/config_dialog.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/dialog_font.h"
#include "app/graphics.h"
#include "app/png_writer.h"
#include "platform/files.h"
#include "platform/pixel_font.h"
#include "world/text.h"

namespace tessaly {

namespace {

namespace fs = std::filesystem;

// Only the first 4096 bytes of the file are read; anything past them is ignored.
constexpr size_t kMaxConfigBytes = 4096;
// The pixel font is drawn at this scale when the game has no dialog font.
constexpr int kScale = 2;
constexpr uint8_t kFace[3] = {212, 208, 200}, kInk[3] = {16, 16, 16}, kShade[3] = {128, 128, 128},
                  kWhite[3] = {255, 255, 255};
constexpr const char* kQuestion =
    "If you wanna release your game you can now deactivate the dev-mode option. To reactivate it delete the file "
    "config.cfg in the DATA folder.";

// holds is half-open: it covers x to x+w-1 and y to y+h-1, so an item 16 pixels high covers 16
// rows.
struct Rect {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

std::string lineError(const std::string& fileName, int line, std::string_view text, const char* kind) {
    return fileName + ", line " + std::to_string(line) + ": '" + std::string(text) + "' is not a valid " + kind;
}

// --- Drawing into pixels ------------------------------------------------------------

void fill(PanelPixels& p, const Rect& r, const uint8_t (&c)[3]) {
    // Clips the rectangle to the buffer, so parts off the panel or at negative coordinates are
    // skipped; rows are width*4 bytes long and each pixel written gets full alpha.
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, p.height); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, p.width); ++x) {
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
            px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        }
}

// A one-pixel border on the rectangle's own outermost rows and columns.
void frame(PanelPixels& p, const Rect& r, const uint8_t (&c)[3]) {
    fill(p, {r.x, r.y, r.w, 1}, c);
    fill(p, {r.x, r.y + r.h - 1, r.w, 1}, c);
    fill(p, {r.x, r.y, 1, r.h}, c);
    fill(p, {r.x + r.w - 1, r.y, 1, r.h}, c);
}

// The dialog's letters: the game's built-in font, or the pixel font of the loading panel
// (twice its size) when the game has none.
struct Letters {
    // Null when the game has no font, in which case every method uses the pixel font.
    const DialogFont* font;

    int width(std::string_view text) const { return font ? font->width(text) : pixelTextWidth(text, kScale); }
    int height() const { return font ? font->height() : kPixelFontHeight * kScale; }
    void draw(PanelPixels& p, int x, int y, std::string_view text) const {
        if (font)
            font->draw(p, x, y, text, kInk);
        else
            drawPixelText(p, x, y, text, kInk, kScale);
    }
};

void button(PanelPixels& p, const Letters& letters, const Rect& r, std::string_view text) {
    fill(p, r, kFace);
    frame(p, r, kInk);
    // Centres the text in both directions by integer halves of the spare space.
    letters.draw(p, r.x + (r.w - letters.width(text)) / 2, r.y + (r.h - letters.height()) / 2, text);
}

// A check box or radio item: a box, filled inside when on, and its caption.
void toggle(PanelPixels& p, const Letters& letters, const Rect& r, std::string_view caption, bool on) {
    // The box is 14 by 14 at the item's left edge, one row down; the caption starts 22 pixels in,
    // centred vertically on y+8, the box's middle.
    const Rect mark{r.x, r.y + 1, 14, 14};
    fill(p, mark, kWhite);
    frame(p, mark, kInk);
    if (on) fill(p, {mark.x + 3, mark.y + 3, 8, 8}, kInk);
    letters.draw(p, r.x + 22, r.y + 8 - letters.height() / 2, caption);
}

// Words of the text in lines no wider than `width` pixels.
std::vector<std::string> wrap(std::string_view text, const Letters& letters, int width) {
    // Starts with one empty line, so an empty text gives one empty line. A word starts a new line
    // only when the current line is not empty and would grow too wide, so a word wider than
    // `width` stays unbroken on its own line. Runs of spaces give empty words, each of which adds
    // one space.
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string word(text.substr(start, end - start));
        if (!lines.back().empty() && letters.width(lines.back() + " " + word) > width) lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word;
        start = end + 1;
    }
    return lines;
}

// --- Controls -----------------------------------------------------------------------

const Rect kScreenGroup{16, 44, 348, 84};
// Panel coordinates shared by click testing and drawing, so moving a rectangle also moves its hit
// area; none of the main controls overlap, so a click changes at most one thing.
const Rect kWindowItem{32, 68, 200, 16}, kFullscreenItem{32, 98, 200, 16};
const Rect kVsync{16, 142, 340, 16}, kEax{16, 170, 340, 16}, kDevMode{16, 198, 340, 16};
const Rect kController{16, 226, 340, 16};
const Rect kSlower{220, 250, 28, 24}, kFaster{320, 250, 28, 24};
const Rect kOk{16, 300, 110, 36}, kHide{142, 300, 222, 36};
const Rect kQuestionBox{8, 40, 364, 248};
// Used only while the question is shown, where they lie inside kQuestionBox.
const Rect kYes{60, 236, 110, 36}, kNo{210, 236, 110, 36};

}  // namespace

std::variant<ConfigChoices, std::string> readConfigChoices(std::string_view text, const std::string& fileName) {
    ConfigChoices choices;
    bool* booleans[] = {&choices.devMode, &choices.vsync, &choices.eax, &choices.devOptionHidden, &choices.controller};
    for (int number = 1; number <= 8 && !text.empty(); ++number) {
        const size_t end = text.find('\n');
        const std::string_view line = trimView(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (number == 1) {
            int screen = 0;
            if (!tryParseInt(line, screen)) return lineError(fileName, 1, line, "integer value");
            // Any non-zero number means full screen, so "-1" and "2" both give 1.
            choices.screen = screen == 0 ? 0 : 1;
        } else if (number == 7) {
            if (!tryParseInt(line, choices.stickSpeed)) return lineError(fileName, 7, line, "integer value");
            // A speed out of range is clamped rather than refused.
            choices.stickSpeed = std::clamp(choices.stickSpeed, kMinStickSpeed, kMaxStickSpeed);
        } else if (number == 8) {
            if (!line.empty() && virtualKeyOf(line) == 0) return lineError(fileName, 8, line, "key name");
            choices.clickablesKey = toLower(line);
        } else if (!tryParseBool(line, *booleans[number - 2])) {
            return lineError(fileName, number, line, "boolean value");
        }
    }
    return choices;
}

std::string configChoicesText(const ConfigChoices& c) {
    // True is written as "-1" and false as "0", in the same line order readConfigChoices reads.
    auto flag = [](bool on) { return on ? "-1\r\n" : "0\r\n"; };
    return std::to_string(c.screen) + "\r\n" + flag(c.devMode) + flag(c.vsync) + flag(c.eax) + flag(c.devOptionHidden) +
           flag(c.controller) + std::to_string(c.stickSpeed) + "\r\n" + c.clickablesKey + "\r\n";
}

void ConfigDialog::click(int x, int y) {
    // While the question is shown, only Yes and No react; every other click is swallowed.
    if (asking_) {
        // Yes hides the developer option; the check box keeps its state.
        if (kYes.holds(x, y)) choices_.devOptionHidden = true;
        if (kYes.holds(x, y) || kNo.holds(x, y)) asking_ = false;
        return;
    }
    // When the developer option is hidden, its check box and the Hide button ignore clicks,
    // matching render, which leaves both undrawn.
    const bool devShown = !choices_.devOptionHidden;
    if (kWindowItem.holds(x, y)) choices_.screen = 0;
    if (kFullscreenItem.holds(x, y)) choices_.screen = 1;
    if (kVsync.holds(x, y)) choices_.vsync = !choices_.vsync;
    if (kEax.holds(x, y)) choices_.eax = !choices_.eax;
    if (devShown && kDevMode.holds(x, y)) choices_.devMode = !choices_.devMode;
    if (kController.holds(x, y)) choices_.controller = !choices_.controller;
    // The stick speed moves by kStickSpeedStep and stops at the limits.
    if (kSlower.holds(x, y)) choices_.stickSpeed = std::max(kMinStickSpeed, choices_.stickSpeed - kStickSpeedStep);
    if (kFaster.holds(x, y)) choices_.stickSpeed = std::min(kMaxStickSpeed, choices_.stickSpeed + kStickSpeedStep);
    if (devShown && kHide.holds(x, y)) asking_ = true;
    if (kOk.holds(x, y)) finished_ = true;
}

void ConfigDialog::key(int virtualKey) {
    if (asking_) {
        if (virtualKey == 'Y') choices_.devOptionHidden = true;
        // 27 is Escape, which closes the question like No.
        if (virtualKey == 'Y' || virtualKey == 'N' || virtualKey == 27) asking_ = false;
        return;
    }
    // 13 is Enter.
    if (virtualKey == 13 || virtualKey == 27) finished_ = true;  // Escape closes, which is OK
}

// Redraws the whole panel from the current state; with the question open, only the question box is
// drawn over the background and title.
PanelPixels ConfigDialog::render() const {
    const Letters letters{font_};
    PanelPixels p;
    p.width = kWidth;
    p.height = kHeight;
    p.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
    fill(p, {0, 0, kWidth, kHeight}, kFace);
    frame(p, {0, 0, kWidth, kHeight}, kShade);
    letters.draw(p, 16, 12, "Configuration");
    if (asking_) {
        fill(p, kQuestionBox, kWhite);
        frame(p, kQuestionBox, kInk);
        letters.draw(p, kQuestionBox.x + 12, kQuestionBox.y + 10, "Confirmation");
        int y = kQuestionBox.y + 40;
        for (const std::string& line : wrap(kQuestion, letters, kQuestionBox.w - 24)) {
            letters.draw(p, kQuestionBox.x + 12, y, line);
            // Lines are at least 20 pixels apart, even with a smaller font.
            y += std::max(letters.height(), 20);
        }
        button(p, letters, kYes, "Yes");
        button(p, letters, kNo, "No");
        return p;
    }
    frame(p, kScreenGroup, kShade);
    // The "Screen" caption straddles the group's top border, on a patch of face colour that hides
    // the line behind it.
    const int captionTop = kScreenGroup.y - letters.height() / 2;
    fill(p, {kScreenGroup.x + 10, captionTop, letters.width("Screen") + 8, letters.height()}, kFace);
    letters.draw(p, kScreenGroup.x + 14, captionTop, "Screen");
    toggle(p, letters, kWindowItem, "Window", choices_.screen == 0);
    toggle(p, letters, kFullscreenItem, "Fullscreen", choices_.screen != 0);
    toggle(p, letters, kVsync, "V-Sync", choices_.vsync);
    toggle(p, letters, kEax, "Hardware EAX Sound", choices_.eax);
    if (!choices_.devOptionHidden) toggle(p, letters, kDevMode, "Dev-Mode", choices_.devMode);
    toggle(p, letters, kController, "Game Controller", choices_.controller);
    letters.draw(p, kController.x + 22, kSlower.y + (kSlower.h - letters.height()) / 2, "Stick Speed");
    button(p, letters, kSlower, "-");
    button(p, letters, kFaster, "+");
    const std::string speed = std::to_string(choices_.stickSpeed) + "%";
    // The percentage is centred in the gap between the two buttons, from x 248 to 320.
    const int between = kSlower.x + kSlower.w;
    letters.draw(p, between + (kFaster.x - between - letters.width(speed)) / 2,
                 kSlower.y + (kSlower.h - letters.height()) / 2, speed);
    button(p, letters, kOk, "OK");
    if (!choices_.devOptionHidden) button(p, letters, kHide, "Hide DEV Mode");
    return p;
}

namespace {

// Only key and mouse-button presses count; a close request acts like Escape, except while the
// question is shown, when it is ignored.
void handle(ConfigDialog& dialog, const InputEvent& event) {
    if (event.kind == InputKind::mouseDown) dialog.click(event.x, event.y);
    if (event.kind == InputKind::keyDown) dialog.key(event.virtualKey);
    if (event.kind == InputKind::closeRequest && !dialog.asking()) dialog.key(27);
}

// Uploads the pixels as a new texture for each frame, draws it opaque at the origin over black,
// presents, then releases the texture.
void show(Window& window, const PanelPixels& pixels) {
    Canvas& canvas = window.canvas();
    const TextureId texture = canvas.createTexture({pixels.width, pixels.height, pixels.rgba.data()});
    canvas.renderDevice(0xFF000000u, true, [&] { canvas.drawImage(texture, 0, 0, 0xFFFFFFFFu, BlendMode::opaque); });
    canvas.present();
    canvas.releaseTexture(texture);
}

}  // namespace

int runConfigDialog(const fs::path& gameDir, const ConfigDialogOptions& options) {
    const fs::path dataDir = gameDir / "data";
    // Uses resolveInside's result when it has one, otherwise the plain data/config.cfg path.
    const fs::path file = resolveInside(dataDir, "config.cfg").value_or(dataDir / "config.cfg");
    ConfigChoices choices;
    std::error_code ec;
    // With no file the defaults are used; a file that fails to parse ends the dialog with an
    // error, so the file is not overwritten.
    if (fs::is_regular_file(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::string text(kMaxConfigBytes, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Keeps only the bytes actually read, at most kMaxConfigBytes.
        text.resize(static_cast<size_t>(in.gcount()));
        // Errors always name "data/config.cfg", whatever path was resolved.
        auto read = readConfigChoices(text, "data/config.cfg");
        if (auto* error = std::get_if<std::string>(&read)) {
            showError("Configuration", *error, options.headless);
            return 1;
        }
        choices = std::get<ConfigChoices>(read);
    }

    WindowSettings settings;
    settings.title = "Configuration";
    settings.clientWidth = settings.backBufferWidth = ConfigDialog::kWidth;
    settings.clientHeight = settings.backBufferHeight = ConfigDialog::kHeight;
    settings.windowed = true;
    settings.headless = options.headless;
    std::string error;
    std::unique_ptr<Window> window = openWindow(settings, error);
    if (!window) {
        showError("Configuration", "The configuration dialog cannot open: " + error, options.headless);
        return 1;
    }

    const std::optional<DialogFont> font = loadDialogFont(gameDir, options.dataFile);
    ConfigDialog dialog(choices, font ? &*font : nullptr);
    // Headless runs have no loop: every replayed event is applied at once, one frame is shown and
    // optionally captured, and the file is written in whatever state the events left.
    if (options.headless) {
        if (options.replay)
            for (const InputEvent& event : options.replay->takeDue(INT64_MAX)) handle(dialog, event);
        show(*window, dialog.render());
        if (options.screenshot) {
            auto pixels = window->canvas().readPixels(-1, 0, 0, ConfigDialog::kWidth, ConfigDialog::kHeight);
            if (auto failed = writePng(*options.screenshot, ConfigDialog::kWidth, ConfigDialog::kHeight, pixels)) {
                showError("Configuration", *failed, true);
                return 1;
            }
        }
    } else {
        // Starts dirty so the panel is drawn once before any input, then redraws only after
        // events.
        bool dirty = true;
        while (!dialog.finished()) {
            for (const InputEvent& event : window->pollEvents()) {
                handle(dialog, event);
                dirty = true;
            }
            if (dirty) show(*window, dialog.render());
            dirty = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a dialog: no need to spin
        }
    }
    // Errors from creating the folder are left to the write below, which reports its own failure.
    fs::create_directories(dataDir, ec);
    // The choices are written even when nothing changed, including after Escape.
    if (auto failed = writeFileAtomically(file, configChoicesText(dialog.choices()))) {
        showError("Configuration", *failed, options.headless);
        return 1;
    }
    return 0;
}

}  // namespace tessaly
