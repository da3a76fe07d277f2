// The life of the program around the frame loop: the start-up sequence with its checks,
// and the orderly shutdown.
#pragma once

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/instance_lock.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/flash.h"
#include "platform/impl/openal_audio.h"
#include "platform/video.h"
#include "platform/window.h"
#include "world/clock.h"
#include "world/engine.h"

namespace tessaly {

// Everything start-up creates and shutdown releases.
struct Session {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    InstanceLock lock;
    std::unique_ptr<ArchiveService> archive;
    std::unique_ptr<Clock> clock;
    VirtualClock* virtualClock = nullptr;  // set in headless runs
    std::unique_ptr<Splash> splash;  // shown until the game window is up
    std::unique_ptr<Window> window;
    std::unique_ptr<SoundDeviceOpening> soundDevice;  // begun at start, taken by the audio service
    std::unique_ptr<AudioService> audio;  // the device, or the silent service
    std::unique_ptr<VideoService> video;
    std::unique_ptr<FlashService> flash;
    std::jthread modulePlayerSetUp;  // for a game with tracker music, begun with the audio
    bool headless = false;
    uint32_t seed = 0;     // the random seed the game started with
    bool running = false;  // start-up completed; shutdown has work to do
    // Set by SIGINT/SIGTERM; a running extraction ends when it is set.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
};

// Why start-up stopped. An empty message ends the program without one (another
// instance already runs).
struct StartupFailure {
    std::string message;
};

inline constexpr const char* kGraphicsFailure =
    "Could not start graphics. Maybe DirectX 9 must be installed or higher!!";
inline constexpr const char* kScreenshotsNeedGraphics = "screenshots need the graphics layer";

// Runs the start-up sequence on a game folder. Nothing after a failed check runs.
std::optional<StartupFailure> startGame(Session& session, const CommandLine& line,
                                        const std::filesystem::path& gameDir);

// Removes the temporary folder and the marker file, closes the window and releases the
// instance lock. Safe to call after a failed start-up.
void shutdownGame(Session& session);

// The folders of a game: inside the game folder when it can be written, otherwise the
// writable parts under userDataHome/tessaly/<game folder name>.
Paths choosePaths(const std::filesystem::path& gameDir, bool gameFolderWritable,
                  const std::filesystem::path& userDataHome);
// $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path userDataHome();

// The window size for a game size: 320-wide games are doubled (640 x 480, or 640 x 400
// for 200 lines) with a back buffer of twice the game size.
struct DisplaySize {
    int clientWidth, clientHeight, backBufferWidth, backBufferHeight;
};
DisplaySize displaySizeFor(int gameWidth, int gameHeight);

// The ten slot names a new saves.ini holds.
std::string defaultSlotNames();

}  // namespace tessaly
