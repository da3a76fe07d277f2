#include "app/startup.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include "app/config_file.h"
#include "app/flash_setup.h"
#include "app/graphics.h"
#include "app/splash.h"
#include "data/fonts.h"
#include "data/game_reader.h"
#include "data/images.h"
#include "data/media.h"
#include "data/sounds.h"
#include "input/mouse.h"
#include "platform/files.h"
#include "platform/impl/ffmpeg_video.h"
#include "platform/impl/openal_audio.h"
#include "platform/impl/silent_audio.h"
#include "platform/impl/sound_decoder.h"
#include "platform/impl/zip_archive.h"
#include "render/frame.h"
#include "save/save_game.h"
#include "world/lookup.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

using Failure = std::optional<StartupFailure>;

struct Startup {
    Session& session;
    Engine& engine;
    const CommandLine& line;
    fs::path gameDir;
    std::string dataFile;  // relative to the data folder, as found on disk
};

Failure fail(std::string message) { return StartupFailure{std::move(message)}; }

std::string mark(const std::string& text) { return std::string(1, kEngineMark) + text; }

bool existsInside(const fs::path& base, std::string_view windowsPath) {
    auto path = resolveInside(base, windowsPath);
    std::error_code ec;
    return path && fs::exists(*path, ec) && isInside(base, *path);
}

// --- Steps that later subsystems fill. Each says what it will do. ---

// Creates the effect render targets and the noise and scanline textures.
void createEffectTargets(Session&) {}
// Starts audio output, with reverb unless switched off. Headless runs, and machines
// without a sound device, get the silent service: the game plays the same.
void startAudio(Session& session) {
    Engine& e = *session.engine;
    const bool reverbAllowed = e.sim.switches.eax;
    if (!session.headless) {
        std::string error;
        session.audio = openDeviceAudio(reverbAllowed, error, std::move(session.soundDevice));
        if (!session.audio) consoleLog(e, mark("No sound output (" + error + "); the game plays silently."));
    }
    auto now = [&e] { return e.services.clock ? e.services.clock->seconds() : 0.0; };
    if (!session.audio) session.audio = makeSilentAudio(now, reverbAllowed);
    e.services.audio = session.audio.get();
    e.audio.eaxAvailable = session.audio->reverbAvailable();
    if (hasModuleMusic(e)) session.modulePlayerSetUp = prepareModulePlayer();
    session.video = makeLazyVideo(session.audio.get(), now);
    e.services.video = session.video.get();
    session.flash = makeFlashPlayer(e, session.audio.get());
    e.services.flash = session.flash.get();
    e.schedule.stopVoices = stopVoices;
    e.services.pauseOutput = setAllOutputPaused;
}
// Opens each character's walk sound as a looping stream on its channel.
void openWalkSounds(Engine& engine) {
    for (Rroomchar& c : engine.characters)
        if (!c.walkSound.empty()) openWalkSound(engine, c);
}
// Silences both music channels and zeroes the room slide offsets.
void silenceMusic(Engine& engine) {
    for (MusicSide& side : engine.audio.music) {
        setChannelVolume(engine, side.stream, 0);
        setChannelVolume(engine, side.module, 0);
    }
    engine.schedule.camera.slideX = engine.schedule.camera.slideY = 0;
}
// Clears the names of the ten cached sound effects; the first voice plays on channel 4.
void resetSoundCache(Engine& engine) {
    for (SoundChannel& c : engine.audio.cache) c.name.clear();
    engine.audio.voiceCounter = 3;
}
// The interpreter's queues, read positions and delayed commands, and the 100 functions.
void resetInterpreter(Engine& engine) {
    engine.script = ScriptState{};
    for (Rfunction& function : engine.functions) function = Rfunction{};
}
// Resets the key timers and the particle, lightning and effect state.
void resetInputAndEffects(Engine&) {}
// Releases the video, the sound channels and the audio output, reverb off first.
void releaseMediaAndAudio(Session& session) {
    Engine& engine = *session.engine;
    if (session.video) session.video->stop();
    if (session.flash) session.flash->stop();
    releaseAllChannels(engine);
    if (session.audio) session.audio->setReverb(0);
    engine.services.video = nullptr;
    engine.services.flash = nullptr;
    engine.services.audio = nullptr;
    engine.services.pauseOutput = nullptr;
    session.video.reset();
    session.flash.reset();
    session.audio.reset();
}

bool folderWritable(const fs::path& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

// Files of the temporary folder may have lost their write permission; they are ours.
void removeTree(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_symlink(dir, ec)) {
        fs::remove(dir, ec);
        return;
    }
    if (!fs::exists(dir, ec)) return;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

// --- The start-up sequence. ---

Failure resetAtLaunch(Startup& s) {
    Engine& e = s.engine;
    s.session.seed = s.line.seed ? *s.line.seed : s.session.headless ? 0u : std::random_device{}();
    e.random.seed(s.session.seed);
    e.gameDir = s.gameDir.string();
    e.sim.pendingRoomCommand.clear();
    for (Rrecentnum& recent : e.recentNumbers) recent = Rrecentnum{};
    e.konsole = Rkonsole{};
    e.mainLanguage = RLang{};
    for (RLang& language : e.languages) language = RLang{};
    e.services.archive = s.session.archive.get();
    e.services.clock = s.session.clock.get();
    return std::nullopt;
}

Failure takeInstanceLock(Startup& s) {
    fs::path dir = s.engine.paths.markerFile.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string error;
    switch (s.session.lock.acquire(dir, error)) {
        case InstanceLock::Result::acquired:
            return std::nullopt;
        case InstanceLock::Result::heldElsewhere:
            return fail("");
        case InstanceLock::Result::failed:
            break;
    }
    return fail("The game cannot be locked for this instance: " + error);
}

Failure checkRequiredFiles(Startup& s) {
    const fs::path& dir = s.gameDir;
    if (!existsInside(dir, "data\\unzdll.dll"))
        return fail(s.engine.gameDir + "\\data\\unzdll.dll could not be found!");
    if (!existsInside(dir, "bass.dll")) return fail("bass.dll could not be found!");
    if (!existsInside(dir, "data\\game.dat")) return fail("data\\game.dat could not be found!");
    return std::nullopt;
}

Failure ensureSaves(Startup& s) {
    const fs::path& saves = s.engine.paths.savesDir;
    std::error_code ec;
    fs::create_directories(saves, ec);
    if (existsInside(saves, "saves.ini")) return std::nullopt;
    fs::path file = saves / "saves.ini";
    std::ofstream out(file, std::ios::binary);
    out << defaultSlotNames();
    out.flush();
    if (!out) return fail(file.string() + " could not be written!");
    return std::nullopt;
}

// The data file of "-file:" must lie inside the data folder; any other name is
// reported as not found.
Failure checkDataFile(Startup& s) {
    std::string name = s.line.dataFile.value_or("game.dat");
    const fs::path& data = s.engine.paths.dataDir;
    auto path = resolveInside(data, name);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec) || !isInside(data, *path))
        return fail("data\\" + name + " could not be found!");
    s.dataFile = path->lexically_relative(data).generic_string();
    return std::nullopt;
}

Failure readData(Startup& s) {
    if (auto error = readGameData(s.engine, s.dataFile)) return fail(error->text());
    return std::nullopt;
}

Failure clearTables(Startup& s) {
    Engine& e = s.engine;
    for (RGroup& group : e.groups) group = RGroup{};
    for (Rgameint& number : e.numbers) number = Rgameint{};
    for (RTextline& text : e.textLines) text = RTextline{};
    e.text.refreshable.clear();
    for (Rroomchar& c : e.characters) {
        int def = e.characterDefs.valid(c.characterIndex) ? c.characterIndex : e.characterDefs.find(c.characterName);
        if (!e.characterDefs.valid(def)) continue;
        c.scalePercent = e.characterDefs[def].scale;
        c.scaleTarget = e.characterDefs[def].scale;
    }
    return std::nullopt;
}

Failure applySwitches(Startup& s) {
    LaunchSwitches& switches = s.engine.sim.switches;
    applyConfigFile(switches, s.engine.paths.dataDir);
    applyCommandLineSwitches(switches, s.line);
    return std::nullopt;
}

Failure sizeDisplay(Startup& s) {
    DisplaySize size = displaySizeFor(s.engine.gameWidth, s.engine.gameHeight);
    s.engine.displayWidth = size.backBufferWidth;
    s.engine.displayHeight = size.backBufferHeight;
    return std::nullopt;
}

Failure clearImageSlots(Startup& s) {
    for (Rimages& slot : s.engine.imageSlots) slot = Rimages{};
    resetSoundCache(s.engine);
    return std::nullopt;
}

Failure resetGameState(Startup& s) {
    Engine& e = s.engine;
    for (int i = 1; i <= 5; ++i) {
        e.inventoryItems[i].clear();
        e.inventoryCounts[i].clear();
        e.inventoryScroll[i] = 1;
    }
    e.focusChar = "\"none\"";
    e.cutmode = Rcutmode{};
    e.cutmode.active = true;
    e.cutmode.hideInterface = true;  // the start script runs as a plain cutscene
    e.cutmode.name = e.startScriptName;
    resetInterpreter(e);
    for (Rfunction& function : e.functions) function = Rfunction{};
    resetInputAndEffects(e);
    e.textmode.active = false;
    e.textmode.rows.clear();
    e.textmode.rowStates.clear();  // every row state reads 255 again
    e.screenState = "leer";
    return std::nullopt;
}

Failure createMarker(Startup& s) {
    std::ofstream marker(s.engine.paths.markerFile, std::ios::binary | std::ios::trunc);
    if (!marker) return fail(s.engine.paths.markerFile.string() + " could not be created!");
    return std::nullopt;
}

// A marker left behind means the last run did not end cleanly (killed, power lost): its
// extracted files may come from archives that have changed since, so they go. The
// marker is written before anything is extracted so that this holds for every file.
Failure prepareTemp(Startup& s) {
    Engine& e = s.engine;
    std::error_code ec;
    if (fs::exists(e.paths.markerFile, ec)) removeTree(e.paths.tempDir);
    fs::create_directories(e.paths.tempDir, ec);
    if (ec) return fail(e.paths.tempDir.string() + " could not be created!");
    if (auto failure = createMarker(s)) return failure;
    s.session.running = true;  // from here shutdown has files to remove
    // The state just built is what "restart" goes back to.
    std::string error;
    if (!writeSaveFile(e, kRestartSlot, error)) return fail(error);
    if (existsInside(e.paths.dataDir, "music.dat")) extractMedia(e, "music.dat", "*");
    return std::nullopt;
}

std::string windowTitle(const Startup& s) {
    return s.engine.gameName.empty() ? s.gameDir.filename().string() : s.engine.gameName;
}

// The engine draws, moves the pointer and shows error boxes through the window.
void connectWindow(Engine& engine, Window& window, bool headless) {
    engine.services.canvas = &window.canvas();
    // Game pixels to back-buffer pixels: the 320-wide modes are shown doubled.
    engine.services.movePointer = [&window, &engine](int x, int y) {
        const int scale = engine.gameWidth == 320 ? 2 : 1;
        window.setMousePosition(x * scale, y * scale);
    };
    if (headless) return;  // errors go to stderr and the console log
    engine.services.errorMessage = [&engine](const std::string& message) {
        showError(engine.gameName, message, false);
    };
}

void disconnectWindow(Engine& engine) {
    engine.services.canvas = nullptr;
    engine.services.movePointer = nullptr;
    engine.services.errorMessage = nullptr;
}

// Headless runs open the offscreen surface only when screenshots or a report need pictures.
Failure startGraphics(Startup& s) {
    bool needWindow = !s.session.headless || !s.line.screenshots.empty() || s.line.reportDir;
    if (needWindow) {
        if (!graphicsAvailable()) return fail(s.session.headless ? kScreenshotsNeedGraphics : kGraphicsFailure);
        const LaunchSwitches& switches = s.engine.sim.switches;
        DisplaySize size = displaySizeFor(s.engine.gameWidth, s.engine.gameHeight);
        WindowSettings settings{windowTitle(s),       size.clientWidth,      size.clientHeight,
                                size.backBufferWidth, size.backBufferHeight, switches.windowed,
                                s.session.headless,   switches.vsync,        switches.lowColour,
                                // Headless runs read no controller: their input is the replay.
                                !s.session.headless && switches.controller};
        std::string error;
        s.session.window = openWindow(settings, error);
        if (!s.session.window) {
            if (!error.empty()) consoleLog(s.engine, mark(error));
            return fail(kGraphicsFailure);
        }
        connectWindow(s.engine, *s.session.window, s.session.headless);
        s.session.splash.reset();
        s.session.window->canvas().setAntialias(s.engine.header.headerFlag5 == 0);  // flag 5 switches it off
    }
    // Without a canvas the images still keep their geometry, which drawing needs.
    createHoleImage(s.engine);
    if (auto error = loadFonts(s.engine)) return fail(*error);
    preloadGameImages(s.engine);
    startMouse(s.engine);  // needs the interface rooms looked up
    startRendering(s.engine, s.engine.services.canvas);
    if (needWindow) createEffectTargets(s.session);
    startAudio(s.session);
    openWalkSounds(s.engine);
    silenceMusic(s.engine);
    return std::nullopt;
}

Failure announceStart(Startup& s) {
    consoleLog(s.engine, mark("Starting first cutscene..."));
    consoleLog(s.engine, mark("...................................."));
    return std::nullopt;
}

using Step = Failure (*)(Startup&);

constexpr std::array<Step, 14> kSteps = {
    resetAtLaunch,  takeInstanceLock, checkRequiredFiles, ensureSaves,   checkDataFile,
    readData,       clearTables,      applySwitches,      sizeDisplay,   clearImageSlots,
    resetGameState, prepareTemp,      startGraphics,      announceStart,
};

// Shown before anything else so the player sees the game is starting.
void showStartupSplash(Session& session, const CommandLine& line, const fs::path& gameDir) {
    if (session.headless || line.config) return;
    std::optional<Picture> picture = chooseSplashPicture(gameDir);
    PixelData pixels;
    if (picture) pixels = {picture->width, picture->height, picture->rgba.data()};
    session.splash = openSplash(picture ? &pixels : nullptr);
}

}  // namespace

Paths choosePaths(const fs::path& gameDir, bool gameFolderWritable, const fs::path& userDataHome) {
    Paths paths = Paths::inGameFolder(gameDir);
    if (gameFolderWritable) return paths;
    fs::path own = userDataHome / "tessaly" / gameDir.filename();
    paths.textsDir = own / "data";
    paths.tempDir = own / "data" / "temp";
    paths.savesDir = own / "saves";
    paths.markerFile = own / "ichlaufe.txt";
    return paths;
}

fs::path userDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share";
}

DisplaySize displaySizeFor(int gameWidth, int gameHeight) {
    DisplaySize size{gameWidth, gameHeight, gameWidth, gameHeight};
    if (gameWidth == 320) size = {640, 480, gameWidth * 2, gameHeight * 2};
    if (gameHeight == 200) size = {640, 400, gameWidth * 2, gameHeight * 2};
    return size;
}

std::string defaultSlotNames() {
    std::string names;
    for (int slot = 1; slot <= 10; ++slot) names += "save" + std::to_string(slot) + "\r\n";
    return names;
}

std::optional<StartupFailure> startGame(Session& session, const CommandLine& line, const fs::path& gameDir) {
    showStartupSplash(session, line, gameDir);
    if (!session.headless && !line.config) session.soundDevice = beginOpeningSoundDevice();
    if (!session.archive) session.archive = std::make_unique<ZipArchiveService>();
    session.archive->setStopSignal(session.stopSignal);
    if (!session.clock && session.headless) {
        auto clock = std::make_unique<VirtualClock>();
        session.virtualClock = clock.get();
        session.clock = std::move(clock);
    }
    if (!session.clock) session.clock = std::make_unique<SteadyClock>();
    Engine& engine = *session.engine;
    engine.paths = choosePaths(gameDir, folderWritable(gameDir), userDataHome());
    Startup startup{session, engine, line, gameDir, {}};
    for (Step step : kSteps)
        if (auto failure = step(startup)) {
            session.splash.reset();  // before the message box shows
            return failure;
        }
    session.splash.reset();
    return std::nullopt;
}

void shutdownGame(Session& session) {
    Engine& engine = *session.engine;
    if (session.running) {
        // Textures belong to the canvas and must go before it does.
        releaseAllImageTextures(engine);
        releaseFonts(engine);
        releaseMediaAndAudio(session);
        disconnectWindow(engine);
        session.window.reset();
        std::error_code ec;
        fs::remove(engine.paths.markerFile, ec);
        removeTree(engine.paths.tempDir);
        session.running = false;
    }
    disconnectWindow(engine);
    session.window.reset();
    session.splash.reset();
    session.lock.release();
}

}  // namespace tessaly
