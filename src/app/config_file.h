// data/config.cfg: five lines written by the configuration dialog, and three more that
// only this runtime reads (controller play, stick speed, the clickable-names key). The
// game only ever switches settings on from it (windowed, developer mode) or off (vsync,
// EAX, controller).
#pragma once

#include <filesystem>
#include <string_view>

#include "app/command_line.h"
#include "world/sim_state.h"

namespace tessaly {

// Applies the text of a configuration file; any other text on a line leaves the default.
void applyConfigText(LaunchSwitches& switches, std::string_view text);

// Reads dataDir/config.cfg (any letter case) when it exists; a missing or unreadable
// file changes nothing.
void applyConfigFile(LaunchSwitches& switches, const std::filesystem::path& dataDir);

// The game's command-line switches on top of the configuration: a switch set by either
// is on. "-devmode" also means windowed display.
void applyCommandLineSwitches(LaunchSwitches& switches, const CommandLine& line);

}  // namespace tessaly
