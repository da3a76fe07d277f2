#include "app/config_file.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/input_replay.h"
#include "platform/files.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Only the first eight lines matter; a larger file is not read further.
constexpr size_t kMaxConfigBytes = 4096;

struct ConfigLine {
    std::string_view text;  // the value that changes the setting
    bool LaunchSwitches::*setting;
    bool value;
};

constexpr ConfigLine kConfigLines[] = {
    {"0", &LaunchSwitches::windowed, true},
    {"-1", &LaunchSwitches::devMode, true},
    {"0", &LaunchSwitches::vsync, false},
    {"0", &LaunchSwitches::eax, false},
};

// Lines 6 to 8, which only this runtime writes: "0" switches controller play off, a
// number sets the stick speed in percent (25..400), a key name the key that shows what
// can be clicked. Anything else leaves the default.
void applyRuntimeLines(LaunchSwitches& switches, const std::vector<std::string_view>& lines) {
    if (lines.size() > 5 && trimView(lines[5]) == "0") switches.controller = false;
    int speed = 0;
    if (lines.size() > 6 && tryParseInt(trimView(lines[6]), speed)) switches.stickSpeed = std::clamp(speed, 25, 400);
    if (lines.size() > 7) switches.clickablesKey = virtualKeyOf(trimView(lines[7]));
}

}  // namespace

void applyConfigText(LaunchSwitches& switches, std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < 8) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    for (size_t i = 0; i < std::size(kConfigLines) && i < lines.size(); ++i)
        if (trimView(lines[i]) == kConfigLines[i].text) switches.*(kConfigLines[i].setting) = kConfigLines[i].value;
    applyRuntimeLines(switches, lines);
}

void applyConfigFile(LaunchSwitches& switches, const std::filesystem::path& dataDir) {
    auto file = resolveInside(dataDir, "config.cfg");
    if (!file) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) return;
    std::ifstream in(*file, std::ios::binary);
    std::string text(kMaxConfigBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    applyConfigText(switches, text);
}

void applyCommandLineSwitches(LaunchSwitches& switches, const CommandLine& line) {
    switches.windowed = switches.windowed || line.window || line.devMode;
    switches.devMode = switches.devMode || line.devMode;
    switches.vsync = switches.vsync && !line.noVsync;
    switches.eax = switches.eax && !line.noEax;
    switches.lowColour = switches.lowColour || line.lowColour;
}

}  // namespace tessaly
