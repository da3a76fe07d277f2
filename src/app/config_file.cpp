#include "app/config_file.h"

#include <fstream>
#include <string>

#include "platform/files.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Only the first five lines matter; a larger file is not read further.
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

}  // namespace

void applyConfigText(LaunchSwitches& switches, std::string_view text) {
    for (const ConfigLine& rule : kConfigLines) {
        if (text.empty()) return;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (trimView(line) == rule.text) switches.*(rule.setting) = rule.value;
    }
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
