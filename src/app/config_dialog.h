// The configuration dialog of "-config": the screen choice, V-Sync, Hardware EAX Sound,
// Dev-Mode, Game Controller and its stick speed, OK and Hide DEV Mode. It edits data/config.cfg and ends the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/input_replay.h"
#include "platform/loading_panel.h"

namespace tessaly {

struct DialogFont;

struct ConfigChoices {
    int screen = 1;  // 0 window, 1 full screen
    bool vsync = true;
    bool eax = true;
    bool devMode = false;
    bool devOptionHidden = false;
    // Lines 6 to 8, which only this runtime reads: game controller play, the left
    // stick's speed in percent, and the key that shows every clickable thing's name
    // while held ("" = none).
    bool controller = true;
    int stickSpeed = 100;
    std::string clickablesKey;
};

inline constexpr int kMinStickSpeed = 25, kMaxStickSpeed = 400, kStickSpeedStep = 25;

// Reads the text of config.cfg as the dialog does; a malformed line gives an error text
// naming the file and the line. Missing lines keep their defaults.
std::variant<ConfigChoices, std::string> readConfigChoices(std::string_view text, const std::string& fileName);
// The lines the dialog writes.
std::string configChoicesText(const ConfigChoices& choices);

// The dialog as the player works it: clicks in dialog pixels and keys.
class ConfigDialog {
public:
    static constexpr int kWidth = 380, kHeight = 352;

    // Drawn with the font when given (the game's built-in font), else with the pixel font.
    explicit ConfigDialog(ConfigChoices choices, const DialogFont* font = nullptr) : choices_(choices), font_(font) {}

    void click(int x, int y);
    void key(int virtualKey);
    // OK, or the window closed: the choices are to be written.
    bool finished() const { return finished_; }
    bool asking() const { return asking_; }
    const ConfigChoices& choices() const { return choices_; }
    PanelPixels render() const;

private:
    ConfigChoices choices_;
    bool asking_ = false;  // the Hide DEV Mode question is shown
    bool finished_ = false;
    const DialogFont* font_ = nullptr;
};

struct ConfigDialogOptions {
    bool headless = false;
    InputReplay* replay = nullptr;           // headless: every event at once
    std::optional<std::string> screenshot;   // headless: a picture of the dialog at the end
    std::string dataFile = "game.dat";       // the game data, for its archive password
};

// Shows the dialog for the game folder until OK or the window closes, then writes
// data/config.cfg (replacing it at once, never half written). Returns the exit code.
int runConfigDialog(const std::filesystem::path& gameDir, const ConfigDialogOptions& options);

}  // namespace tessaly
