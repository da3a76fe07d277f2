// The one object that holds all game state. Subsystems keep their state in structs of
// their own inside it; behaviour lives in free functions that take the engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "world/audio_state.h"
#include "world/effects_state.h"
#include "world/records.h"
#include "world/schedule_state.h"
#include "world/keyboard_state.h"
#include "world/motion_state.h"
#include "world/pointer_state.h"
#include "world/render_state.h"
#include "world/save_state.h"
#include "world/script_state.h"
#include "world/sim_state.h"
#include "world/table.h"
#include "world/text_state.h"

namespace tessaly {

class ArchiveService;
class AudioService;
class VideoService;
class FlashService;
class Canvas;
class Clock;
struct Engine;

// Capacities of the original engine; a game over one is refused when it is read.
struct Capacity {
    static constexpr int rooms = 1000;
    static constexpr int roomObjects = 200;
    static constexpr int objects = 2000;
    static constexpr int characterDefinitions = 300;
    static constexpr int characters = 300;
    static constexpr int items = 1000;
    static constexpr int groups = 25;
    static constexpr int scripts = 5000;
    static constexpr int textLines = 1000;
    static constexpr int imageSlots = 15000;
    static constexpr int numbers = 3000;
    static constexpr int booleans = 1000;
    static constexpr int recentNumbers = 20;
    static constexpr int functions = 100;
    static constexpr int poolEntries = 15000;
    static constexpr int languages = 10;
    static constexpr int fonts = 99;
    static constexpr int actions = 20;
};

// Settings read from the header file of the game data.
struct GameHeader {
    int headerFlag1 = 0, headerFlag2 = 0, headerFlag3 = 0, headerFlag4 = 0;
    int headerFlag5 = 0, headerFlag6 = 0, headerFlag7 = 0;
    std::string mainScriptName;
    std::string interfaceRoomName;
    int actionLineOffset = 0;
    bool menuRoomEnabled = false;
    std::string menuRoomName;
    int taskbarBaseY = 0;
    int taskbarY = 0;
    std::string taskbarRoomName;
    std::string taskbarMode;
    int taskbarHideDistance = 0;
    int menuRoomFadeTicks = 0;
    int textSceneFadeTicks = 0;
    int interfaceAlpha = 255;
    int tgaColorKey = 0;
    int menuColorA = 0, menuColorB = 0, menuColorC = 0;
    int offTextColor = 0;
    int infoTextColor = 16777215;
    int sceneAreaStyle = 2;
    int sceneBorderStyle = 1;
    int sceneBorderColor = 0;
    int sceneRowColor = 8947848;
    int sceneSelectedColor = 12632256;
    int sceneTextColor = 15793151;
    bool itemStyle = false;
    bool musicDucking = false;
    bool coinEnabled = false;
    bool coinOnRightClick = false;
    std::string coinRoomName;
    int coinFadeTime = 40;
    int coinHotspotX = 0, coinHotspotY = 0;
    std::string useConnective, giveConnective, idleActionText;
    std::string mainUseConnective, mainGiveConnective, mainIdleActionText;
    Array1<int, 100> fontFadeTicks{};
};

// Services of the platform layer the engine calls through. Owned outside the engine.
struct Services {
    ArchiveService* archive = nullptr;
    // Sound output: the device, or the silent service (headless, no device). Null in
    // tests that play nothing: sound commands then open nothing.
    AudioService* audio = nullptr;
    // Movies over the game; null where none can be shown (then videos play nothing).
    VideoService* video = nullptr;
    // Flash movies over the game; null where none can be played (then they play nothing).
    FlashService* flash = nullptr;
    Clock* clock = nullptr;  // wall-clock time; virtual in headless runs
    // Receives every console line as it is added (the --log mirror); may be empty.
    std::function<void(const std::string&)> consoleSink;
    // Executes one script command line; set by the program once the interpreter is linked.
    void (*runCommandLine)(Engine&, const std::string&) = nullptr;
    // Moves the pointer to a position in game pixels; unset (headless) does nothing.
    std::function<void(int x, int y)> movePointer;
    // Local date and time as seconds since 1970 (UTC based, like time()); unset means
    // the system clock. Headless runs may pin it for repeatable dates.
    std::function<double()> localTime;
    // The drawing surface textures are made on; null without graphics (tests, headless
    // runs that draw nothing): images then keep their tile layout but get no textures.
    Canvas* canvas = nullptr;
    // An error message box with one OK button; unset, the message goes to stderr and the
    // console log.
    std::function<void(const std::string& message)> errorMessage;
    // Saved games (src/save), for the commands below them; unset does nothing.
    void (*saveGame)(Engine&, int slot) = nullptr;
    void (*loadGame)(Engine&, int slot) = nullptr;
    void (*restartGame)(Engine&) = nullptr;
    // Pauses (true) or resumes all sound output, for the built-in menu; unset without
    // sound.
    void (*pauseOutput)(Engine&, bool paused) = nullptr;
};

// Folders the engine reads and writes. dataDir is gameDir/data; the writable places
// (tempDir, savesDir, the marker file, textsDir) move to the user's data folder when the game
// folder cannot be written.
struct Paths {
    std::filesystem::path gameDir;
    std::filesystem::path dataDir;
    std::filesystem::path tempDir;
    std::filesystem::path savesDir;
    std::filesystem::path markerFile;
    // Where the text files of the game data are extracted: dataDir, or beside tempDir.
    std::filesystem::path textsDir;

    // The default layout inside the game folder.
    static Paths inGameFolder(const std::filesystem::path& gameDir) {
        return {gameDir,          gameDir / "data",         gameDir / "data" / "temp",
                gameDir / "saves", gameDir / "ichlaufe.txt", gameDir / "data"};
    }
};

struct Engine {
    // World tables.
    Table<Rroom> rooms{"rooms", Capacity::rooms};
    Table<Robj> objects{"object definitions", Capacity::objects};
    Table<Rcharacter> characterDefs{"character definitions", Capacity::characterDefinitions};
    Table<Rroomchar> characters{"characters", Capacity::characters};
    Table<RItem> items{"items", Capacity::items};
    Table<RGroup> groups{"groups", Capacity::groups};
    Table<Rcutscene> scripts{"scripts", Capacity::scripts};
    Table<RTextline> textLines{"text lines", Capacity::textLines};
    Table<Rgameint> numbers{"number variables", Capacity::numbers};
    Table<RGamebool> booleans{"boolean variables", Capacity::booleans};
    Array1<Rrecentnum, 20> recentNumbers;
    Array1<Rfunction, 100> functions;
    // Image slots -1..15000; slots up to imageSlotCount are searched by lookups.
    std::vector<Rimages> imageSlots = std::vector<Rimages>(2);  // grows on demand; index = slot + 1
    // Image names whose failed load was already reported: a room loop that keeps asking
    // for a missing image shows its message once.
    std::set<std::string> reportedImageFailures;
    // Files whose failed write was already reported (strings.sav, nums.sav, saves.ini).
    std::set<std::string> reportedWriteFailures;
    Rmediaspeicher imagePool, soundPool, musicPool, moviePool;
    RLang mainLanguage;
    Array1<RLang, 10> languages;
    int languageCount = 0;

    // Singletons.
    Rmouse mouse;
    Rcutmode cutmode;
    Rtextmode textmode;
    Rkonsole konsole;
    Entertextstuff textEntry;
    ScriptState script;
    ScheduleState schedule;

    // Shared global state.
    int currentRoom = 1;
    std::string focusChar = "\"none\"";
    std::string previousFocusChar = "\"none\"";
    int currentInventory = 1;
    Array1<LineList, 5> inventoryItems;
    Array1<IntList, 5> inventoryCounts;
    Array1<int16_t, 5> inventoryScroll{{1, 1, 1, 1, 1}};
    int gameWidth = 0, gameHeight = 0;
    int displayWidth = 0, displayHeight = 0;
    int cellSize = 0;
    double fineCellSize = 0.0, coarseCellSize = 0.0;
    int fileVersion = 0;
    std::string gameDir;
    std::string gameName;
    int fontCount = 0;
    int imageSlotCount = 10;
    int soundCount = 10, musicCount = 0, movieCount = 0;
    int roomCount = 0, characterCount = 0, itemCount = 0;
    int mainScriptIndex = -1;
    Array1<ActionName, 20> actionNames;
    int actionCount = 0;
    std::string startScriptName;
    int fadeKind = 0;
    bool textEnabled = true;
    int textSpeed = 3;
    std::string screenState = "leer";
    int overlayRoom = -1;  // indices of the interface rooms, looked up at start-up; -1 none
    int taskbarRoom = -1;
    int coinRoom = -1;
    bool taskbarActive = false;
    bool taskbarEnabled = false;
    GameHeader header;
    SimState sim;
    MotionState motion;
    RenderState render;
    TextState text;
    AudioState audio;
    EffectsState effects;
    ParticleState particles;
    SaveState saves;
    KeyboardState keyboard;
    PointerState pointer;
    ControllerState controller;

    // The current archive password: the default until the game supplies its own. It is
    // a secret of the game: never logged, shown or written anywhere.
    std::string archivePassword = "dudud";

    std::mt19937 random{0};
    Services services;
    Paths paths;

    Rimages& imageSlot(int slot) {
        size_t index = static_cast<size_t>(slot + 1);
        if (index >= imageSlots.size()) imageSlots.resize(index + 1);
        return imageSlots[index];
    }
};

}  // namespace tessaly
