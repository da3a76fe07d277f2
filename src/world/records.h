// Records of the world tables. Field names are the engine's own; arrays that the game
// numbers from 1 (states, frames, inventories) use Array1 so indices read as in scripts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaly {

using LineList = std::vector<std::string>;
using IntList = std::vector<int>;

// Fixed-size array indexed from 1.
template <class T, size_t N>
struct Array1 {
    std::array<T, N> items{};

    T& operator[](int i) { return items[static_cast<size_t>(i - 1)]; }
    const T& operator[](int i) const { return items[static_cast<size_t>(i - 1)]; }
    static constexpr int size() { return static_cast<int>(N); }
    void fill(const T& value) { items.fill(value); }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rgb {
    int r = 255;
    int g = 255;
    int b = 255;
    bool operator==(const Rgb&) const = default;
};

// One animation frame of an object or character state.
struct Rframe {
    std::string image;
    std::string image2;
    std::string frameScript;
    int imageX = 0, imageY = 0;
    int image2X = 0, image2Y = 0;
    int imageSlot = -99;
    int image2Slot = -99;

    bool empty() const { return image.empty() && image2.empty() && frameScript.empty(); }
};

// The frames of one animation state. Only frames up to the last non-empty one are
// stored; every later frame reads as an empty frame. Definitions hold up to 30 frames a
// state but most states use a few, so this keeps a large game's tables small.
template <class Frame, int Capacity>
class FrameList {
public:
    static constexpr int capacity = Capacity;

    const Frame& at(int n) const {
        static const Frame kEmpty{};
        return n >= 1 && n <= static_cast<int>(frames_.size()) ? frames_[static_cast<size_t>(n - 1)] : kEmpty;
    }
    // Grows the stored frames when a frame beyond them is written.
    Frame& edit(int n) {
        if (n > static_cast<int>(frames_.size())) frames_.resize(static_cast<size_t>(n));
        return frames_[static_cast<size_t>(n - 1)];
    }
    int stored() const { return static_cast<int>(frames_.size()); }
    // Number of the last non-empty frame, 0 when none.
    int lastNonEmpty() const {
        for (int n = stored(); n >= 1; --n)
            if (!frames_[static_cast<size_t>(n - 1)].empty()) return n;
        return 0;
    }
    void shrinkToContent() {
        frames_.resize(static_cast<size_t>(lastNonEmpty()));
        frames_.shrink_to_fit();
    }

private:
    std::vector<Frame> frames_;
};

struct ItemFrame {
    std::string image;
    std::string frameScript;
    bool empty() const { return image.empty() && frameScript.empty(); }
};

// Effect shape of a room: floor mirror, wall mirror or particle barrier.
struct Rfxshape {
    bool active = false;
    bool centreMirror = false;
    int kind = 0;
    std::string name;
    int layer = 15;
    int shiftX = -20;
    int shiftY = -20;
    int strength = 125;
    std::array<int, 8> points{};  // x1, y1, x2, y2, x3, y3, x4, y4
};

// A room's walk grid: two flag bits a cell and a sparse map of cell scripts.
class Walkmap {
public:
    static constexpr int kColumns = 192;
    static constexpr int kRows = 96;

    Walkmap() : flags_(kColumns * kRows, kBlocked) {}

    static bool inGrid(int x, int y) { return x >= 1 && x <= kColumns && y >= 1 && y <= kRows; }
    // Cells outside the grid read as blocked and without script.
    bool blocked(int x, int y) const { return !inGrid(x, y) || (flags_[offset(x, y)] & kBlocked); }
    bool hasScript(int x, int y) const { return inGrid(x, y) && (flags_[offset(x, y)] & kHasScript); }
    void setBlocked(int x, int y, bool value) { setFlag(x, y, kBlocked, value); }
    void setHasScript(int x, int y, bool value) { setFlag(x, y, kHasScript, value); }
    void resetAllBlocked() {
        std::fill(flags_.begin(), flags_.end(), kBlocked);
    }

    // The cell's script; an empty list when it has none.
    const LineList& cellScript(int x, int y) const {
        static const LineList kNone;
        auto it = scripts_.find(key(x, y));
        return it == scripts_.end() ? kNone : it->second;
    }
    LineList& editCellScript(int x, int y) { return scripts_[key(x, y)]; }
    const std::unordered_map<int, LineList>& cellScripts() const { return scripts_; }
    static Point cellOfKey(int k) { return {k / 1000, k % 1000}; }

private:
    static constexpr uint8_t kBlocked = 1;
    static constexpr uint8_t kHasScript = 2;
    static size_t offset(int x, int y) { return static_cast<size_t>((x - 1) * kRows + (y - 1)); }
    static int key(int x, int y) { return x * 1000 + y; }
    void setFlag(int x, int y, uint8_t bit, bool value) {
        if (!inGrid(x, y)) return;
        uint8_t& f = flags_[offset(x, y)];
        f = value ? static_cast<uint8_t>(f | bit) : static_cast<uint8_t>(f & ~bit);
    }

    std::vector<uint8_t> flags_;
    std::unordered_map<int, LineList> scripts_;
};

// An object placed in a room.
struct Rroomobj {
    std::string objectName;
    std::string name;
    int moveTargetX = 0, moveTargetY = 0;
    int moveDuration = 0;
    double moveSpeed = 0.0;
    float stepX = 0.0f, stepY = 0.0f;
    float x = 0.0f, y = 0.0f;
    int state = 0;
    bool frameChanged = true;
    int depthClass = 0;
    int layer = 0;
    LineList script;
    int restoreState = -1;
    Array1<uint8_t, 10> nextStates{{255, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
    Array1<uint8_t, 10> delayCounter{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    Array1<uint8_t, 10> frame{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    Rgb lightTarget;
    Rgb light;
    int objectIndex = -1;
};

struct Rroom {
    LineList script;
    std::string name;
    int width = 0, height = 0;
    int scrollX = 0, scrollY = 0;
    int scrollTargetX = 0, scrollTargetY = 0;
    int zoomTopRow = 0, zoomBottomRow = 0;
    int zoomStep = 3;
    std::string backgroundImage;
    std::string parallaxImage;
    Walkmap walkmap;
    std::vector<Rroomobj> objects;  // up to 200, numbered from 1 through object(i)
    int objectCount = 0;
    bool fineWalkmap = false;
    bool inventoryShown = false;
    int inventoryX = 0, inventoryY = 0;
    int inventoryColumns = 0, inventoryRows = 0;
    double inventoryRowSpacing = 1.0;
    double inventoryColumnSpacing = 1.0;
    Rgb lightTarget;
    Rgb light;
    Array1<Rfxshape, 3> fxShapes;

    Rroomobj& object(int i) { return objects[static_cast<size_t>(i - 1)]; }
    const Rroomobj& object(int i) const { return objects[static_cast<size_t>(i - 1)]; }
    // First placed object with this instance name, or notFound.
    int findObject(const std::string& lowerName, int notFound = -1) const {
        for (size_t i = 0; i < objects.size(); ++i)
            if (!objects[i].name.empty() && objects[i].name == lowerName) return static_cast<int>(i) + 1;
        return notFound;
    }
};

struct Robj {
    std::string name;
    Array1<FrameList<Rframe, 30>, 10> frames;
    Array1<uint8_t, 10> delay{};
    Array1<uint8_t, 10> frameCount{};
    int16_t width = 0, height = 0;
    bool additive = false;
};

struct Rcharacter {
    std::string name;
    Array1<uint8_t, 36> delay{};
    Array1<uint8_t, 36> frameCount{};
    Array1<uint16_t, 36> mirrorAxisX{};
    Array1<uint16_t, 36> mirrorAxisY{};
    int textColor = 0;
    Array1<Point, 36> anchors{};
    Array1<std::string, 20> extraNames;
    int walkSpeed = 0;
    bool noZoom = false;
    bool ownLeftImages = false;
    bool keepImages = false;
    bool notSolid = false;
    std::string walkSound;
    int font = 0;
    int scale = 100;
    Array1<FrameList<Rframe, 30>, 36> frames;
};

struct Rroomchar {
    std::string arrivalCommand;
    Array1<uint8_t, 3> tint{{255, 255, 255}};
    Array1<uint8_t, 3> tintTarget{{255, 255, 255}};
    double perspectiveScale = 1.0;
    int scalePercent = 100;
    int scaleTarget = 100;
    bool scaleFrozen = false;
    int voiceChannel = 0;
    std::string characterName;
    std::string name;
    std::string roomName;
    float x = 0.0f, y = 0.0f;
    uint8_t direction = 1;
    int animState = 1;
    bool frameChanged = true;
    bool visible = false;
    Array1<uint8_t, 10> nextStates{};
    int returnState = 0;
    Array1<uint8_t, 36> delayCounter{};
    Array1<uint8_t, 36> frame{};
    LineList script;
    int idleCountdown = 1000;
    int idleCounter = 1;
    bool idleEnabled = false;
    int speechTicks = 0;
    int speechFade = 0;
    std::string speechText;
    int speechFont = 0;
    int fontOverride = -1;
    int goalX = 0, goalY = 0;
    int stepDirX = 0, stepDirY = 0;
    bool walkSoundOn = false;
    int walkSoundChannel = 0;
    float walkSoundFrequency = 0.0f;
    std::string walkSound;
    int lastCellX = 0, lastCellY = 0;
    Array1<bool, 4> waitFlags{};
    Array1<bool, 100> functionWaits{};
    int plannedGoalX = -1, plannedGoalY = -1;
    float remainderX = 0.0f, remainderY = 0.0f;
    float carryX = 0.0f, carryY = 0.0f;
    bool walkSoundPlaying = false;
    int turnDelay = 0;
    int lookTo = 999;
    int waypointCount = 0;
    bool carried = false;
    bool running = false;
    std::string carrier;
    int carrierX = 0, carrierY = 0;
    Array1<Point, 255> waypoints{};
    Array1<LineList, 5> inventoryItems;
    Array1<int, 5> inventoryScroll{{1, 1, 1, 1, 1}};
    Array1<IntList, 5> inventoryCounts;
    int characterIndex = -1;
    float walkCellSize = 0.0f;
};

struct RItem {
    std::string name;
    Array1<int, 10> delay{{20, 20, 20, 20, 20, 20, 20, 20, 20, 20}};
    Array1<FrameList<ItemFrame, 25>, 10> frames;
    LineList script;
    Array1<int, 10> delayCounter{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    Array1<int, 10> frame{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    Array1<int, 10> frameCount{};
    int state = 1;
    bool frameChanged = true;
    Array1<uint8_t, 10> nextStates{};
};

struct Rimages {
    std::string name;
    bool hasAlpha = false;
    std::array<unsigned, 18> tiles{};  // texture handles of the graphics layer; 0 = none
    int tileColumns = 0, tileRows = 0;
    int width = 0, height = 0;
    int refCount = 0;
};

struct RGamebool {
    std::string name;
    bool value = false;
};

struct Rgameint {
    std::string name;
    bool flag = false;
    std::string text;
    int value = 0;
    double floatValue = 0.0;
};

inline constexpr const char* kEmptyRecentName = "-------------------------";

struct Rrecentnum {
    std::string name = kEmptyRecentName;
    int slot = 0;
};

struct Rfunction {
    std::string name;
    int runCount = 0;
    LineList lines;
    int waitTicks = 0;
    bool yieldsToScenes = false;
    bool hasRun = false;
};

struct RGroup {
    std::string name;
    Array1<std::string, 20> members;
    Array1<Point, 20> offsets{};
};

struct Rcutscene {
    std::string name;
    LineList script;
};

// A text output placed by scripts (`textout` and friends).
struct RTextline {
    std::string text;        // shown: sourceText substituted, rebuilt every second step
    std::string sourceText;  // after the language lookup, before substitution
    int font = 1;
    int color = 0;
    bool visible = false;
    float x = 1.0f, y = 1.0f;
    int bindKind = 0;  // 0 screen, 1 the room bindTarget, 2 menu, 3 "any" room, 4 taskbar
    std::string bindTarget;
    int fadeCounter = 0;
    int fadeAlpha = 0;
    bool hidden = false;  // fading out; switches itself off at 0
    int targetX = 1, targetY = 1;
    int moveDuration = 0;
    double moveFactorX = 0.0, moveFactorY = 0.0;
    double moveSpeed = 0.0;  // pixels per step along the longer axis
    int align = 0;
};

// What a text output is bound to (RTextline::bindKind).
inline constexpr int kBindScreen = 0, kBindRoom = 1, kBindMenu = 2, kBindAny = 3, kBindTaskbar = 4;

struct RLang {
    Array1<LineList, 9> lists;
    std::string name;
};

// One media pool: names as written in the game data and the extension of each file.
struct Rmediaspeicher {
    static constexpr int kCapacity = 15000;
    std::vector<std::string> names;
    std::vector<std::string> files;

    int size() const { return static_cast<int>(names.size()); }
    void add(std::string name, std::string extension) {
        names.push_back(std::move(name));
        files.push_back(std::move(extension));
    }
};

struct Rmouse {
    Array1<Array1<std::string, 25>, 10> images;
    Array1<int, 10> cursorValue{};
    int currentCursor = 1;
    bool actionBarMode = false;
    bool coinMode = false;
    int instantCursor = 0;
    int cursorMode = 1;
    bool wheelEnabled = false;
    int wheelUpTicks = 0, wheelDownTicks = 0;
    Array1<int, 10> delay{};
    Array1<int, 10> delayCounter{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    Array1<int, 10> frame{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    Array1<int, 10> imageCount{};
    Array1<Point, 10> hotspots{};
    bool cursorShown = true;     // the cursor is drawn (`showmouse`, `enablemouse`, the console)
    bool mouseDisabled = false;  // hover and clicks are ignored (`enablemouse`, the console)
};

struct Rcutmode {
    bool active = false;
    bool minicut = false;
    bool skipping = false;
    std::string afterSkipMusic;
    std::string afterSkipRoom;
    bool mayRun = false;
    std::string name;
    int readLine = 0;
    int readColumn = 1;
    bool hideInterface = false;  // the interface is hidden unless started with "donthide"
};

// The text scene (dialogue choices). Started by `textscene`; run by the scheduler's
// text-scene machine (stage 21) through machineState:
//   1  build: the choices of `level` are collected into choiceTexts[1..choiceCount]
//      (each text is the row's digit followed by its shown text, or an item name with
//      itemStyle); state 2 once there are some.
//   2  shown: waiting for the player. The mouse keeps selectedChoice (1..choiceCount
//      under the pointer, else -1; render/text_scene.h gives the rows' rectangles). A
//      click on a selected choice queues the scene's "row" block named by the choice's
//      first character to mainQueue (keyword "row", store mode off), clears `opening`
//      (the choices fade out), sets choiceDelay to 25 and machineState to 3.
//   3  running the picked row's block; once mainQueue is empty the machine goes back to
//      1 with `opening` set and fadeCounter 0 (the choices fade in again).
// fadeCounter moves toward the header's textSceneFadeTicks while `opening`, toward 0
// otherwise (stage 9); `endscene` sets `ending`, and the scene ends when the fade is out.
struct Rtextmode {
    bool active = false;
    bool ready = false;
    std::string sceneName;
    int level = 1;
    int machineState = 1;
    LineList rows;
    // Per script, level and row: 255 undecided, 0 hidden, 1 shown. Kept sparse: only
    // scripts with a decided row have an entry.
    std::unordered_map<int, std::array<uint8_t, 81>> rowStates;
    int choiceCount = 0;
    int selectedChoice = -1;  // the choice under the mouse, 1..choiceCount; -1 none
    int choiceDelay = 0;      // steps the picked choice stays drawn (set when a choice is picked)
    int areaX = 0, areaY = 0, areaWidth = 0;
    bool overlayShown = false;
    std::string overlayImage;
    Array1<std::string, 9> choiceTexts;
    int fadeCounter = 0;
    bool ending = false;
    bool opening = false;

    uint8_t rowState(int script, int level, int row) const {
        auto it = rowStates.find(script);
        return it == rowStates.end() ? 255 : it->second[static_cast<size_t>((level - 1) * 9 + (row - 1))];
    }
    void setRowState(int script, int level, int row, uint8_t value) {
        auto [it, inserted] = rowStates.try_emplace(script);
        if (inserted) it->second.fill(255);
        it->second[static_cast<size_t>((level - 1) * 9 + (row - 1))] = value;
    }
};

// The text-entry prompt of `entertext`: the typed text is the text of number slot
// variableSlot; caret counts typed characters before the insertion point.
struct Entertextstuff {
    bool active = false;
    int x = 0, y = 0;
    int font = 0;
    int maxLength = 0;
    int color = 0;
    std::string prompt;     // with the variable reference in brackets
    std::string shownText;  // prompt substituted, rebuilt every step
    int variableSlot = 0;
    int caret = 0;
    int typedStart = 0;  // characters of prompt before its "["
    std::string oldValue;
};

struct Rkonsole {
    bool visible = false;
    LineList log;
    std::string input;
    int cursor = 0;
    int plainLineCount = 0;
    int scroll = 0;
};

struct ActionName {
    std::string key;
    std::string label;
    std::string mainLabel;
};

}  // namespace tessaly
