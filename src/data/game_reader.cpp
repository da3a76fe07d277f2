/*
 * Turns a game's text files into the engine's tables. readGameData extracts the files from the
 * data archive, and readGameTexts resets the world and then reads the header (.001), the world
 * (.002), the scripts (.003), the optional languages (.004) and the optional archive password
 * (.005), in that order. Each file goes through a LineReader that records the first failure, and
 * that error becomes the returned LoadError; a full table fails the same way. A Reader carries the
 * engine, the file version that decides which optional lines exist, and name indexes filled while
 * the world is read, which the script reader then uses to attach script blocks to rooms, items,
 * characters, objects and walkmap cells.
 */
#include "data/game_reader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <utility>

#include "data/line_reader.h"
#include "data/media.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "world/limits.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace fs = std::filesystem;

// Gives "file, line n: message" when a line is known, "file: message" with a file but no line, and
// the bare message when the file name is empty, as for archive errors.
std::string LoadError::text() const {
    if (line > 0) return file + ", line " + std::to_string(line) + ": " + message;
    return file.empty() ? message : file + ": " + message;
}

namespace {

// The file version selects which optional lines are present. "9.9" is a special
// build: it has the lines marked as also present in 9.9 and none of the others.
struct Version {
    int code = 0;
    // Code 99 passes fromOr99 for every version but from for none, so the lines read under
    // fromOr99 are the ones a 9.9 file has.
    bool from(int v) const { return code >= v && code != 99; }
    bool fromOr99(int v) const { return code >= v; }
    // Code 0, an unrecognised version line, is not known, and the lines read under known() are
    // then absent.
    bool known() const { return code > 0; }
};

// "1.1" = 1 ... "1.9" = 9, "2.0" = 10 ... "3.2" = 22, "9.9" = 99, anything else 0.
int versionCode(std::string_view line) {
    std::string_view text = line.substr(0, 3);
    if (text == "9.9") return 99;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() != 3 || text[1] != '.' || !digit(text[0]) || !digit(text[2])) return 0;
    // First digit minus one, times ten, plus the second digit: "1.5" gives 5, "2.0" gives 10,
    // "3.2" gives 22. "1.0" gives 0, and any result above 22 also gives 0.
    int code = (text[0] - '1') * 10 + (text[2] - '0');
    return code >= 1 && code <= 22 ? code : 0;
}

struct Resolution {
    std::string_view code;
    int width, height, displayWidth, displayHeight;
};

// Rows are tried in order against the three characters at column 16 of the resolution line; for
// "320" and "200" the display size is twice the game size.
constexpr Resolution kResolutions[] = {
    {"640", 640, 480, 640, 480},   {"320", 320, 240, 640, 480}, {"800", 800, 600, 800, 600},
    {"102", 1024, 768, 1024, 768}, {"200", 320, 200, 640, 400},
};

// Marker lines that close the runs of lines in the header file.
constexpr std::string_view kCommandsMarker = "Commands :";
constexpr std::string_view kMediapoolMarker = "Mediapool :";
constexpr std::string_view kGamepoolMarker = "Gamepool :";
constexpr std::string_view kImagesMarker = "Images :";
constexpr std::string_view kSoundsMarker = "Sounds :";
constexpr std::string_view kMusicMarker = "Music :";
constexpr std::string_view kMovieMarker = "Movie :";
constexpr std::string_view kListEnd = "*/*";

// Example: "too many fonts: the limit is " followed by the capacity.
std::string capacityMessage(std::string_view what, int limit) {
    return "too many " + std::string(what) + ": the limit is " + std::to_string(limit);
}

template <class Record>
bool hasRoom(LineReader& in, const Table<Record>& table) {
    // Checked before the caller adds a record, so the record that would overflow is never added
    // and the reader is failed instead.
    if (!table.full()) return true;
    in.fail(capacityMessage(table.name(), table.capacity()));
    return false;
}

// Ticks are 20 ms each, rounded half to even: 30 ms gives 2, 50 ms gives 2 (2.5 goes to the even
// 2) and 70 ms gives 4.
int msToTicks(int ms) { return static_cast<int>(roundHalfEven(ms / 20.0)); }

// numerator / denominator rounded, halves to even; exact halves are representable.
int roundRatio(long long numerator, long long denominator) {
    return static_cast<int>(roundHalfEven(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

// Frame commands store ";" as 0xAF so that they fit into one field.
std::string frameCommand(std::string field) {
    std::replace(field.begin(), field.end(), '\xAF', ';');
    return field;
}

std::string lowerString(std::string_view text) { return toLower(text); }

// Bundles the engine, the file version and name indexes from lowered names to table indexes,
// filled while the world file is read and used when scripts are attached.
struct Reader {
    Engine& engine;
    Version version;
    NameIndex rooms, objects, characterDefs, characters, items;
};

// ---------------------------------------------------------------------------------
// Header file (*.001)

bool readResolution(Engine& e, LineReader& in) {
    std::string_view code = columnValue(in.next(), 16, 3);
    for (const Resolution& r : kResolutions) {
        if (r.code != code) continue;
        e.gameWidth = r.width;
        e.gameHeight = r.height;
        e.displayWidth = r.displayWidth;
        e.displayHeight = r.displayHeight;
        // Cell sizes come from the game width: 640 gives cells of 20 and fine cells of 10.
        e.cellSize = r.width / 32;
        e.fineCellSize = r.width / 64.0;
        e.coarseCellSize = r.width / 32;
        return true;
    }
    in.fail("unknown resolution code '" + std::string(code) + "'");
    return false;
}

// One line per font up to "GameFont"; a file that ends first ends the list.
void readFonts(Reader& r, LineReader& in) {
    Engine& e = r.engine;
    // Files before 1.6, and 9.9 files, have a single line where the font list would be.
    if (!r.version.from(6)) {
        in.skip(1);
        return;
    }
    while (!in.atEnd()) {
        std::string_view line = in.next();
        // The GameFont line ends the list and is consumed without counting a font.
        if (line.substr(0, 8) == "GameFont") return;
        if (e.fontCount == Capacity::fonts) return in.fail(capacityMessage("fonts", Capacity::fonts));
        ++e.fontCount;
        // From version 2.3 the ninth field of a font line is its fade time in milliseconds, stored
        // as ticks.
        if (r.version.from(13)) e.header.fontFadeTicks[e.fontCount] = msToTicks(in.toNumber(argField(line, 9)));
    }
}

void readFlags(Engine& e, std::string_view flags) {
    GameHeader& h = e.header;
    int* const targets[] = {&h.headerFlag1, &h.headerFlag2, &h.headerFlag3, &h.headerFlag4,
                            &h.headerFlag5, &h.headerFlag6, &h.headerFlag7};
    // One character a flag; a missing or non-'1' character gives 0. Example: "1011" sets flags 1,
    // 3 and 4 and leaves 2, 5, 6 and 7 at 0.
    for (size_t i = 0; i < std::size(targets); ++i) *targets[i] = i < flags.size() && flags[i] == '1' ? 1 : 0;
    e.taskbarActive = h.headerFlag3 != 0;
    e.taskbarEnabled = h.headerFlag4 != 0;
}

void readTaskbar(Engine& e, LineReader& in) {
    GameHeader& h = e.header;
    const int height = in.toNumber(columnValue(in.next(), 14, 3));
    h.taskbarBaseY = height;
    // With header flag 6 the y is 2 * gameHeight - height: height 40 in a 480-high game gives 920.
    h.taskbarY = h.headerFlag6 ? 2 * e.gameHeight - height : height;
    h.taskbarRoomName = lowerString(columnValue(in.next(), 12));
    h.taskbarMode = std::string(columnValue(in.next(), 13, 1));
    std::string_view line = in.next();
    // A second field "hide" gives hide distance 0; anything else gives one cell.
    h.taskbarHideDistance = argField(line, 2) == "hide" ? 0 : e.cellSize;
    const std::string style = argField(line, 3);
    // Style "1" selects the action bar and "2" the coin; any other value selects neither.
    e.mouse.actionBarMode = style == "1";
    e.mouse.coinMode = style == "2";
}

void readColours(Engine& e, LineReader& in) {
    GameHeader& h = e.header;
    h.tgaColorKey = in.toNumber(columnValue(in.next(), 14));
    h.menuColorA = in.toNumber(columnValue(in.next(), 15));
    h.menuColorB = in.toNumber(columnValue(in.next(), 19));
    h.menuColorC = in.toNumber(columnValue(in.next(), 13));
    std::string_view texts = columnValue(in.next(), 16);
    h.offTextColor = in.toNumber(argField(texts, 1));
    const std::string info = argField(texts, 2);
    h.infoTextColor = info.empty() ? 16777215 : in.toNumber(info);
    RTextline unusedText;
    unusedText.color = h.infoTextColor;  // text outputs start in the info line's colour
    e.textLines.setBlank(std::move(unusedText));
}

void readSceneAndCoin(Reader& r, LineReader& in) {
    Engine& e = r.engine;
    GameHeader& h = e.header;
    if (r.version.fromOr99(5)) {
        h.sceneAreaStyle = in.number();
        h.sceneBorderStyle = in.number();
        h.sceneBorderColor = in.number();
        h.sceneRowColor = in.number();
        h.sceneSelectedColor = in.number();
    }
    if (r.version.from(15)) h.sceneTextColor = in.number();
    if (r.version.fromOr99(5)) h.itemStyle = in.boolean();
    if (r.version.fromOr99(16)) h.musicDucking = in.boolean();
    if (r.version.fromOr99(17)) {
        h.coinEnabled = in.boolean();
        h.coinOnRightClick = in.boolean();
        h.coinRoomName = lowerString(in.next());
        const int fade = in.number();
        // Fade values below 10 are replaced by 40.
        h.coinFadeTime = fade < 10 ? 40 : fade;
        // The file gives hotspots on a 200 x 150 grid, scaled here to the game size: y 75 in a
        // 480-high game gives 480 * 75 / 150 = 240, and x 100 in a 640-wide game gives 320.
        h.coinHotspotY = roundRatio(static_cast<long long>(e.gameHeight) * in.number(), 150);
        h.coinHotspotX = roundRatio(static_cast<long long>(e.gameWidth) * in.number(), 200);
    }
}

void readInterfaceTexts(Engine& e, LineReader& in) {
    GameHeader& h = e.header;
    // Each text is stored both as the current value and as its main copy.
    h.useConnective = h.mainUseConnective = std::string(columnValue(in.next(), 12));
    h.giveConnective = h.mainGiveConnective = std::string(columnValue(in.next(), 12));
    h.idleActionText = h.mainIdleActionText = std::string(columnValue(in.next(), 12));
}

// "name0" is false; anything else is the name followed by two characters ("-1"), true.
void readBooleans(Engine& e, LineReader& in) {
    while (!in.atEnd()) {
        std::string_view line = in.next();
        if (line == kCommandsMarker) return;
        if (!hasRoom(in, e.booleans)) return;
        RGamebool variable;
        // Any line not ending in '0' is true and loses its last two characters: "open-1" gives
        // "open", true, and "open0" gives "open", false. An empty line gives an empty name, true.
        variable.value = line.empty() || line.back() != '0';
        variable.name = toLower(line.substr(0, line.size() - std::min<size_t>(line.size(), variable.value ? 2 : 1)));
        e.booleans.add(std::move(variable));
    }
}

// Pairs of key and label. More than the table holds is refused like every other
// capacity, rather than silently dropping actions the game relies on.
void readActions(Engine& e, LineReader& in) {
    while (!in.atEnd()) {
        std::string_view key = in.next();
        if (key == kMediapoolMarker) return;
        if (e.actionCount == Capacity::actions) return in.fail(capacityMessage("actions", Capacity::actions));
        // Actions are 1-based: the first pair fills actionNames[1]. Each pair is a key line,
        // lowered, then a label line kept as current and main label.
        ActionName& action = e.actionNames[++e.actionCount];
        action.key = toLower(key);
        action.label = action.mainLabel = std::string(in.next());
    }
}

void skipUntil(LineReader& in, std::string_view marker) {
    // The marker line is consumed too; at the end of the file the skip simply stops.
    while (!in.atEnd() && in.next() != marker) {
    }
}

// Pairs of name and file name up to the marker (or the end of the file when the
// marker is empty). Returns the number of pairs read.
int readPool(LineReader& in, Rmediaspeicher& pool, std::string_view poolName, std::string_view marker,
             bool fourLetterRule) {
    int count = 0;
    while (!in.atEnd()) {
        std::string_view name = in.next();
        if (!marker.empty() && name == marker) break;
        // A full pool fails the reader and ends the list there, leaving the rest of the pairs and
        // the marker unread.
        if (pool.size() == Rmediaspeicher::kCapacity) {
            in.fail(capacityMessage(std::string(poolName) + " pool entries", Rmediaspeicher::kCapacity));
            break;
        }
        // Each pair is a name line then a file-name line, whose extension goes through
        // poolExtension.
        pool.add(std::string(name), poolExtension(in.next(), fourLetterRule));
        ++count;
    }
    return count;
}

void readPools(Reader& r, LineReader& in) {
    Engine& e = r.engine;
    skipUntil(in, kGamepoolMarker);
    skipUntil(in, kImagesMarker);
    // Image and sound counts are 10 plus the pairs read: four image pairs give 14.
    e.imageSlotCount = 10 + readPool(in, e.imagePool, "image", kSoundsMarker, false);
    e.soundCount = 10 + readPool(in, e.soundPool, "sound", kMusicMarker, false);
    // Movie files, and music files of the oldest versions, may have four-letter extensions.
    if (r.version.from(3)) {
        e.musicCount = readPool(in, e.musicPool, "music", kMovieMarker, false);
        // The movie list has no marker and runs to the end of the file.
        e.movieCount = readPool(in, e.moviePool, "movie", {}, true);
    } else {
        // Before version 1.3, and in 9.9 files, the music list runs to the end of the file and
        // neither musicCount nor movieCount is set from it.
        readPool(in, e.musicPool, "music", {}, true);
    }
}

void readHeader(Reader& r, LineReader& in) {
    Engine& e = r.engine;
    GameHeader& h = e.header;
    const Version& v = r.version;
    // Every skip and read below consumes exact lines in file order, so changing any count or order
    // shifts every later field.
    in.skip(1);  // the version line, read by the caller
    in.skip(v.from(8) ? 2 : 1);
    if (!readResolution(e, in)) return;
    readFonts(r, in);
    in.skip(2);
    if (v.from(5)) in.skip(3);
    in.skip(1);
    if (v.from(7)) in.skip(1);
    if (v.from(10)) {
        e.textmode.overlayShown = in.boolean();
        e.textmode.overlayImage = lowerString(in.next());
    }
    e.startScriptName = lowerString(columnValue(in.next(), 15));
    if (v.fromOr99(4)) {
        h.mainScriptName = lowerString(in.next());
        h.interfaceRoomName = lowerString(in.next());
    }
    e.fadeKind = in.toNumber(columnValue(in.next(), 16, 1));
    readFlags(e, columnValue(in.next(), 10, 7));
    if (v.from(11)) h.actionLineOffset = in.number();
    if (v.fromOr99(2)) {
        h.menuRoomEnabled = in.boolean();
        h.menuRoomName = lowerString(in.next());
    }
    readTaskbar(e, in);
    if (v.from(14)) {
        e.mouse.wheelEnabled = in.boolean();
        h.menuRoomFadeTicks = msToTicks(in.number());
        h.textSceneFadeTicks = msToTicks(in.number());
        // The file gives a percentage; the alpha is 255 less its scaled value, so 50 gives 255 -
        // roundRatio(12750, 100) = 255 - 128 = 127.
        h.interfaceAlpha = 255 - roundRatio(static_cast<long long>(in.number()) * 255, 100);
    }
    readColours(e, in);
    readSceneAndCoin(r, in);
    readInterfaceTexts(e, in);
    in.skip(1);
    // The marker-ended lists are only read when the fixed part parsed without error.
    if (!in.ok()) return;
    readBooleans(e, in);
    readActions(e, in);
    readPools(r, in);
}

// ---------------------------------------------------------------------------------
// World file (*.002)

void readCursors(Engine& e, LineReader& in) {
    Rmouse& mouse = e.mouse;
    // Ten cursors, each 25 image lines then value, delay and hotspot. imageCount is the index of
    // the last non-empty image, so empty lines before it are counted.
    for (int c = 1; c <= 10; ++c) {
        mouse.imageCount[c] = 0;
        for (int i = 1; i <= 25; ++i) {
            mouse.images[c][i] = in.text();
            if (!mouse.images[c][i].empty()) mouse.imageCount[c] = i;
        }
        mouse.cursorValue[c] = in.number();
        mouse.delay[c] = in.number();
        mouse.hotspots[c].x = in.number();
        mouse.hotspots[c].y = in.number();
        // Each cursor's animation starts at frame 1 with its delay counter at 1.
        mouse.delayCounter[c] = 1;
        mouse.frame[c] = 1;
    }
}

// 30 frames of image, second image and a field line of offsets and command. Frames
// after the last non-empty one are not kept.
void readFrames(LineReader& in, FrameList<Rframe, 30>& frames) {
    for (int n = 1; n <= 30; ++n) {
        Rframe frame;
        frame.image = std::string(in.next());
        frame.image2 = std::string(in.next());
        std::string_view fields = in.next();
        frame.imageX = in.toNumber(argField(fields, 1));
        frame.imageY = in.toNumber(argField(fields, 2));
        frame.image2X = in.toNumber(argField(fields, 3));
        frame.image2Y = in.toNumber(argField(fields, 4));
        frame.frameScript = frameCommand(argField(fields, 5));
        // A frame without images is kept when it has an offset, so its position survives; a frame
        // with neither stays default.
        const bool offsets = frame.imageX || frame.imageY || frame.image2X || frame.image2Y;
        if (!frame.empty() || offsets) frames.edit(n) = std::move(frame);
    }
    frames.shrinkToContent();
}

void readItem(Reader& r, LineReader& in, std::string name) {
    Engine& e = r.engine;
    if (!hasRoom(in, e.items)) return;
    const int index = e.items.add();
    r.items.add(name, index);
    ++e.itemCount;
    RItem& item = e.items[index];
    item.name = std::move(name);
    // From version 3.2 an item has 10 states, earlier only one; each state is 25 lines of
    // "image,command" followed by a delay line.
    const int states = r.version.from(22) ? 10 : 1;
    for (int s = 1; s <= states; ++s) {
        for (int n = 1; n <= 25; ++n) {
            std::string_view line = in.next();
            ItemFrame frame{argField(line, 1), frameCommand(argField(line, 2))};
            if (!frame.empty()) item.frames[s].edit(n) = std::move(frame);
        }
        item.delay[s] = in.number();
        item.delayCounter[s] = 1;
        item.frame[s] = 1;
        item.frameCount[s] = item.frames[s].lastNonEmpty();
    }
}

void readObject(Reader& r, LineReader& in, std::string name) {
    Engine& e = r.engine;
    if (!hasRoom(in, e.objects)) return;
    const int index = e.objects.add();
    r.objects.add(name, index);
    Robj& object = e.objects[index];
    object.name = std::move(name);
    object.width = static_cast<int16_t>(in.number());
    object.height = static_cast<int16_t>(in.number());
    // The additive line exists in every file with a recognised version.
    if (r.version.known()) object.additive = in.boolean();
    for (int s = 1; s <= 10; ++s) {
        readFrames(in, object.frames[s]);
        object.delay[s] = static_cast<uint8_t>(in.number());
        object.frameCount[s] = static_cast<uint8_t>(object.frames[s].lastNonEmpty());
    }
}

void readCharacterOptions(Reader& r, LineReader& in, Rcharacter& def) {
    const Version& v = r.version;
    if (!v.from(8)) return;  // older files and 9.9 keep empty extra names, no walk sound, font 0
    def.noZoom = in.boolean();
    def.ownLeftImages = in.boolean();
    if (v.from(12)) def.keepImages = in.boolean();
    if (v.from(21)) def.notSolid = in.boolean();
    def.walkSound = in.text();
    // The defaults "extra 1" to "extra 20" are set first, so files before version 3.0 keep them;
    // from 3.0 one line holds all twenty names, lowered.
    for (int i = 1; i <= 20; ++i) def.extraNames[i] = "extra " + std::to_string(i);
    if (v.from(20)) {
        std::string_view names = in.next();
        for (int i = 1; i <= 20; ++i) def.extraNames[i] = toLower(argField(names, i));
    }
    def.font = in.number();
}

void readCharacterDef(Reader& r, LineReader& in, std::string name) {
    Engine& e = r.engine;
    if (!hasRoom(in, e.characterDefs)) return;
    const int index = e.characterDefs.add();
    r.characterDefs.add(name, index);
    Rcharacter& def = e.characterDefs[index];
    def.name = std::move(name);
    def.textColor = in.number();
    def.walkSpeed = in.number();
    readCharacterOptions(r, in, def);
    // Before version 1.9, and in 9.9 files, there is no scale line and the scale is 100.
    def.scale = r.version.from(9) ? in.number() : 100;
    // 36 states, each with two mirror axes, an anchor, 30 frames and a delay, in that order.
    for (int s = 1; s <= 36; ++s) {
        def.mirrorAxisX[s] = static_cast<uint16_t>(in.number());
        def.mirrorAxisY[s] = static_cast<uint16_t>(in.number());
        def.anchors[s].x = in.number();
        def.anchors[s].y = in.number();
        readFrames(in, def.frames[s]);
        def.delay[s] = static_cast<uint8_t>(in.number());
        def.frameCount[s] = static_cast<uint8_t>(def.frames[s].lastNonEmpty());
    }
}

bool hasIdleImage(const Rcharacter& def, int state) {
    const Rframe& first = def.frames[state].at(1);
    return !first.image.empty() || !first.image2.empty();
}

void readCharacter(Reader& r, LineReader& in, std::string name) {
    Engine& e = r.engine;
    if (!hasRoom(in, e.characters)) return;
    const int index = e.characters.add();
    r.characters.add(name, index);
    ++e.characterCount;
    Rroomchar& c = e.characters[index];
    c.name = std::move(name);
    // Names are lowered so that they match the lowered keys of the name indexes.
    c.characterName = lowerString(in.next());
    c.roomName = lowerString(in.next());
    c.x = static_cast<float>(clampCoordinate(in.number()));
    c.y = static_cast<float>(clampCoordinate(in.number()));
    c.direction = static_cast<uint8_t>(in.number());
    c.visible = in.boolean();
    in.skip(1);
    // Direction 4 starts in animation state 3; every other direction uses its own number.
    c.animState = c.direction == 4 ? 3 : c.direction;
    c.delayCounter.fill(1);
    c.frame.fill(1);
    c.characterIndex = r.characterDefs.find(c.characterName, -1);
    // When characterIndex is not a valid definition, none of the values below are taken from a
    // definition.
    if (!e.characterDefs.valid(c.characterIndex)) return;
    const Rcharacter& def = e.characterDefs[c.characterIndex];
    c.walkSound = def.walkSound;
    c.scalePercent = c.scaleTarget = def.scale;
    // The idle animation is on when state 13 or 14 has an image in its first frame.
    c.idleEnabled = hasIdleImage(def, 13) || hasIdleImage(def, 14);
    // The start position is moved by the anchor of the state matching the direction: x 100 with
    // anchor x -20 gives 80.
    if (c.direction >= 1 && c.direction <= 36) {
        c.x += static_cast<float>(def.anchors[c.direction].x);
        c.y += static_cast<float>(def.anchors[c.direction].y);
    }
}

void setDefaultShape(Rfxshape& shape, int k) {
    shape = Rfxshape{};
    // Example: k = 1 gives points (105, 100), (205, 100), (105, 200), (105, 200); each shape sits
    // 105 to the right of the one before.
    shape.points = {105 * k, 100, 105 * k + 100, 100, 105 * k, 200, 105 * k, 200};
}

void readShape(LineReader& in, Rfxshape& shape) {
    std::string_view flags = in.next();
    shape.active = in.toBoolean(argField(flags, 1));
    const std::string centre = argField(flags, 2);
    // The centre mirror flag keeps its default when the second field is empty.
    if (!centre.empty()) shape.centreMirror = in.toBoolean(centre);
    shape.kind = in.number();
    shape.name = in.text();
    shape.layer = in.number();
    shape.shiftX = in.number();
    shape.shiftY = in.number();
    shape.strength = in.number();
    // Strength 0 is stored as 1.
    if (shape.strength == 0) shape.strength = 1;
    std::string_view points = in.next();
    for (int i = 0; i < 8; ++i) shape.points[static_cast<size_t>(i)] = in.toNumber(argField(points, i + 1));
}

void readInventoryArea(LineReader& in, Rroom& room) {
    room.inventoryShown = in.boolean();
    std::string_view line = in.next();
    room.inventoryX = in.toNumber(argField(line, 1));
    room.inventoryY = in.toNumber(argField(line, 2));
    room.inventoryColumns = in.toNumber(argField(line, 3));
    room.inventoryRows = in.toNumber(argField(line, 4));
    const std::string columnSpacing = argField(line, 5);
    const std::string rowSpacing = argField(line, 6);
    // Spacings are only set when their field is present; otherwise the room's defaults stay.
    if (!columnSpacing.empty()) room.inventoryColumnSpacing = in.toFraction(columnSpacing);
    if (!rowSpacing.empty()) room.inventoryRowSpacing = in.toFraction(rowSpacing);
}

// Two characters a cell, column by column. A line of 15001 characters or more is a
// fine map; cells the line does not reach stay blocked.
void readWalkmap(std::string_view line, Walkmap& map) {
    map.resetAllBlocked();
    // A fine map uses the full kColumns x kRows grid, others half in each direction. Cells go
    // column by column, so cell (x, y) starts at character 2 * ((x - 1) * rows + (y - 1)).
    const bool fine = line.size() >= 15001;
    const int columns = fine ? Walkmap::kColumns : Walkmap::kColumns / 2;
    const int rows = fine ? Walkmap::kRows : Walkmap::kRows / 2;
    size_t pos = 0;
    for (int x = 1; x <= columns; ++x) {
        for (int y = 1; y <= rows; ++y, pos += 2) {
            if (pos >= line.size()) return;
            map.setBlocked(x, y, line[pos] == '1');
            // The script flag is read only when the line still holds the second character of the
            // pair.
            map.setHasScript(x, y, pos + 1 < line.size() && line[pos + 1] == '1');
        }
    }
}

constexpr std::string_view kRoomObjectHeader = ";;Roomobject";

void readPlacedObject(Reader& r, LineReader& in, std::string_view header, Rroom& room) {
    Rroomobj object;
    object.name = lowerString(columnValue(header, 14));
    object.objectName = lowerString(in.next());
    const int x = clampCoordinate(in.number());
    const int y = clampCoordinate(in.number());
    object.x = static_cast<float>(x);
    object.y = static_cast<float>(y);
    object.moveTargetX = x;
    object.moveTargetY = y;
    object.state = in.number();
    object.depthClass = in.number();
    object.layer = in.number();
    in.skip(1);
    // An object definition not in the index leaves objectIndex as -1.
    object.objectIndex = r.objects.find(object.objectName, -1);
    room.objects.push_back(std::move(object));
    ++room.objectCount;
}

void readRoom(Reader& r, LineReader& in, std::string name) {
    Engine& e = r.engine;
    const Version& v = r.version;
    if (!hasRoom(in, e.rooms)) return;
    const int index = e.rooms.add();
    r.rooms.add(name, index);
    ++e.roomCount;
    Rroom& room = e.rooms[index];
    room.name = std::move(name);
    room.width = clampSize(in.number());
    room.height = clampSize(in.number());
    // Scroll position and scroll target start equal.
    room.scrollX = room.scrollTargetX = clampCoordinate(in.number());
    room.scrollY = room.scrollTargetY = clampCoordinate(in.number());
    room.zoomTopRow = in.number();
    room.zoomBottomRow = in.number();
    if (v.fromOr99(5)) room.zoomStep = in.number();
    room.backgroundImage = in.text();
    if (v.known()) room.parallaxImage = in.text();
    if (v.fromOr99(19)) room.fineWalkmap = in.boolean();
    for (int k = 1; k <= 3; ++k) {
        // Each of the three shapes gets its default first; files from version 2.8, and 9.9 files,
        // then overwrite it.
        setDefaultShape(room.fxShapes[k], k);
        if (v.fromOr99(18)) readShape(in, room.fxShapes[k]);
    }
    readInventoryArea(in, room);
    readWalkmap(in.next(), room.walkmap);
    // Placed objects follow the room as blocks starting with ";;Roomobject"; peek leaves the next
    // block header for readWorld.
    while (in.ok() && startsWith(in.peek(), kRoomObjectHeader)) {
        std::string_view header = in.next();
        // The check comes after the header is taken, so a full room fails the reader at that
        // header.
        if (room.objectCount == Capacity::roomObjects)
            return in.fail(capacityMessage("placed objects in room '" + room.name + "'", Capacity::roomObjects));
        readPlacedObject(r, in, header, room);
    }
}

using BlockReader = void (*)(Reader&, LineReader&, std::string);

struct BlockKind {
    std::string_view prefix;
    int nameColumn;
    BlockReader read;
};

// Tested in this order on each line.
constexpr BlockKind kWorldBlocks[] = {
    {"//Item", 8, readItem},
    {"//Object", 10, readObject},
    {"//Character", 13, readCharacterDef},
    {"//Rcharacter", 14, readCharacter},
    {"//Room", 8, readRoom},
};

void readWorld(Reader& r, LineReader& in) {
    in.skip(2);
    readCursors(r.engine, in);
    // The loop stops at the first error, since later lines would be read out of step.
    while (in.ok() && !in.atEnd()) {
        std::string_view header = in.next();
        auto kind = std::find_if(std::begin(kWorldBlocks), std::end(kWorldBlocks),
                                 [&](const BlockKind& k) { return startsWith(header, k.prefix); });
        // A stray line between blocks is skipped rather than looping on it.
        if (kind == std::end(kWorldBlocks)) continue;
        // The block name is the lowered text from the kind's name column: column 10 for
        // "//Object", 14 for "//Rcharacter".
        kind->read(r, in, lowerString(columnValue(header, kind->nameColumn)));
    }
}

// Walk goal and last cell from the position, in the cells of the character's room.
void computeCharacterCells(Reader& r) {
    Engine& e = r.engine;
    for (Rroomchar& c : e.characters) {
        const int room = r.rooms.find(c.roomName, -1);
        // A room not in the index counts as coarse.
        const bool fine = e.rooms.valid(room) && e.rooms[room].fineWalkmap;
        // Coarse cells are gameWidth / 32, so at 640 a character at x 45 gets 45 / 20 = 2.25,
        // truncated to 2, plus 1: cell 3.
        const double cell = fine ? e.fineCellSize : static_cast<double>(e.gameWidth / 32);
        c.walkCellSize = static_cast<float>(cell);
        c.goalX = c.lastCellX = static_cast<int>(truncToward(c.x / cell)) + 1;
        c.goalY = c.lastCellY = static_cast<int>(truncToward(c.y / cell)) + 1;
    }
}

// ---------------------------------------------------------------------------------
// Script file (*.003)

struct ScriptReader {
    // Keeps the previous target of each kind, so that a header whose name is not found falls back
    // to it, and keeps per-room object indexes built on first use.
    ScriptReader(Reader& reader, LineReader& lines) : r(reader), in(lines) {}

    Reader& r;
    LineReader& in;
    int currentRoom = 0;
    int previousItem = 0;
    int previousCharacter = 0;
    int previousObject = 0;
    std::unordered_map<std::string, int> lastRoomByName;
    std::unordered_map<int, NameIndex> roomObjects;

    Engine& engine() { return r.engine; }

    Rroom* room(int index) { return engine().rooms.valid(index) ? &engine().rooms[index] : nullptr; }

    const NameIndex& objectsOf(int roomIndex) {
        // The first request for a room builds its index from the placed objects' names, 1-based;
        // later requests reuse it.
        auto [it, inserted] = roomObjects.try_emplace(roomIndex);
        if (inserted) {
            const Rroom& rm = engine().rooms[roomIndex];
            for (int i = 1; i <= static_cast<int>(rm.objects.size()); ++i) it->second.add(rm.object(i).name, i);
        }
        return it->second;
    }
};

using ScriptTarget = LineList* (*)(ScriptReader&, std::string_view header);

LineList* roomScript(ScriptReader& s, std::string_view header) {
    // The room found becomes current, and so also the fallback for the next room, object or
    // walkmap header.
    s.currentRoom = s.r.rooms.find(lowerString(columnValue(header, 8)), s.currentRoom);
    Rroom* room = s.room(s.currentRoom);
    return room ? &room->script : nullptr;
}

LineList* cutsceneScript(ScriptReader& s, std::string_view header) {
    Engine& e = s.engine();
    // Every cutscene header adds a new script, even when its name was used before.
    if (!hasRoom(s.in, e.scripts)) return nullptr;
    Rcutscene& script = e.scripts[e.scripts.add()];
    script.name = lowerString(columnValue(header, 12));
    return &script.script;
}

LineList* itemScript(ScriptReader& s, std::string_view header) {
    s.previousItem = s.r.items.find(lowerString(columnValue(header, 8)), s.previousItem);
    Engine& e = s.engine();
    return e.items.valid(s.previousItem) ? &e.items[s.previousItem].script : nullptr;
}

LineList* characterScript(ScriptReader& s, std::string_view header) {
    s.previousCharacter = s.r.characters.find(lowerString(columnValue(header, 13)), s.previousCharacter);
    Engine& e = s.engine();
    return e.characters.valid(s.previousCharacter) ? &e.characters[s.previousCharacter].script : nullptr;
}

// The room is the last one with the name; the object the first of that room.
LineList* objectScript(ScriptReader& s, std::string_view header) {
    std::string_view fields = columnValue(header, 10);
    const std::string instance = toLower(argField(fields, 1));
    auto found = s.lastRoomByName.find(toLower(argField(fields, 2)));
    // A room name not in the map keeps the current room, which is the last one set by a room,
    // object or walkmap header, or none yet.
    if (found != s.lastRoomByName.end()) s.currentRoom = found->second;
    Rroom* room = s.room(s.currentRoom);
    if (!room) return nullptr;
    s.previousObject = s.objectsOf(s.currentRoom).find(instance, s.previousObject);
    const bool valid = s.previousObject >= 1 && s.previousObject <= static_cast<int>(room->objects.size());
    return valid ? &room->object(s.previousObject).script : nullptr;
}

// "#" and three digits each for x and y, or two digits each; the room name follows.
LineList* walkmapScript(ScriptReader& s, std::string_view header) {
    std::string_view rest = columnValue(header, 11);
    // Example: "#012034" then the name gives x 12, y 34 and the room from column 7 of the text
    // after "#"; "1234" then the name gives x 12, y 34 and the room from column 5.
    const bool wide = !rest.empty() && rest.front() == '#';
    if (wide) rest.remove_prefix(1);
    const size_t digits = wide ? 3 : 2;
    const int x = s.in.toNumber(rest.substr(0, digits));
    const int y = s.in.toNumber(rest.substr(std::min(rest.size(), digits), digits));
    s.currentRoom = s.r.rooms.find(lowerString(columnValue(rest, static_cast<int>(2 * digits) + 1)), s.currentRoom);
    Rroom* room = s.room(s.currentRoom);
    // A cell outside the grid gets no script, and its block is skipped.
    if (!room || !Walkmap::inGrid(x, y)) return nullptr;
    return &room->walkmap.editCellScript(x, y);
}

struct ScriptKind {
    std::string_view prefix;
    ScriptTarget target;
};

constexpr ScriptKind kScriptBlocks[] = {
    {"//Room", roomScript},           {"//Cutscene", cutsceneScript}, {"//Item", itemScript},
    {"//Character", characterScript}, {"//Object", objectScript},     {"//Walkmap", walkmapScript},
};

// Lines up to the next header; empty lines are not kept. With no target (an unknown
// header or nothing to fall back on) the block is skipped.
void readScriptBlock(LineReader& in, LineList* target) {
    // A block ends at the next line starting with "//", which is left for readScripts.
    while (!in.atEnd() && !startsWith(in.peek(), "//")) {
        std::string_view line = in.next();
        if (target && !line.empty()) target->emplace_back(line);
    }
    // Comments are stripped per block, so a "(*" left open at the end of one block does not carry
    // into the next.
    if (target && !target->empty()) stripComments(*target);
}

void readScripts(Reader& r, LineReader& in) {
    ScriptReader s(r, in);
    // Later rooms overwrite earlier ones of the same name, so each name maps to its last room.
    for (int i = 1; i <= r.engine.rooms.size(); ++i) s.lastRoomByName[r.engine.rooms[i].name] = i;
    in.skip(2);
    // Only lines starting with "//" begin blocks; any other line here ends the reading, and the
    // rest of the file is ignored.
    while (in.ok() && startsWith(in.peek(), "//")) {
        std::string_view header = in.next();
        auto kind = std::find_if(std::begin(kScriptBlocks), std::end(kScriptBlocks),
                                 [&](const ScriptKind& k) { return startsWith(header, k.prefix); });
        readScriptBlock(in, kind == std::end(kScriptBlocks) ? nullptr : kind->target(s, header));
    }
}

// ---------------------------------------------------------------------------------
// Language file (*.004)

// Lines up to a "*/*" line, which is returned in `terminator`. False when the file
// ended first.
bool readList(LineReader& in, LineList& list, std::string_view& terminator) {
    while (!in.atEnd()) {
        std::string_view line = in.next();
        if (startsWith(line, kListEnd)) {
            terminator = line;
            return true;
        }
        list.emplace_back(line);
    }
    return false;
}

// "*NEU*" marks lines not yet translated; the voice file lists (2, 4) and the
// interface texts (9) keep it.
void removeNewMarks(RLang& language) {
    for (int list = 1; list <= 9; ++list) {
        if (list == 2 || list == 4 || list == 9) continue;
        for (std::string& line : language.lists[list])
            if (startsWith(line, "*NEU*")) line.erase(0, 5);
    }
}

void readLanguages(Engine& e, LineReader& in) {
    in.skip(1);
    RLang* language = &e.mainLanguage;
    for (;;) {
        std::string_view terminator;
        bool closed = true;
        // A language has nine lists; the loop stops after the first list the file does not close.
        for (int list = 1; list <= 9 && closed; ++list) closed = readList(in, language->lists[list], terminator);
        // A file that ends right after a ninth list ends the languages; otherwise the next nine
        // lists are another language.
        if (!closed || in.atEnd()) break;
        if (e.languageCount == Capacity::languages) return in.fail(capacityMessage("languages", Capacity::languages));
        language = &e.languages[++e.languageCount];
        // The new language's name is the first field of the previous ninth list's terminator, from
        // its fourth column on.
        language->name = std::string(columnValue(argField(terminator, 1), 4));
    }
    removeNewMarks(e.mainLanguage);
    for (int i = 1; i <= e.languageCount; ++i) removeNewMarks(e.languages[i]);
}

// ---------------------------------------------------------------------------------

void resetWorld(Engine& e) {
    e.rooms.clear();
    e.objects.clear();
    e.characterDefs.clear();
    e.characters.clear();
    e.items.clear();
    e.scripts.clear();
    e.booleans.clear();
    // Pools are replaced by empty ones; the item, character and room counts are not reset here but
    // by readGameTexts after the header.
    e.imagePool = e.soundPool = e.musicPool = e.moviePool = Rmediaspeicher{};
    e.mainLanguage = RLang{};
    e.languages = {};
    e.languageCount = 0;
    e.fontCount = 0;
    e.actionCount = 0;
    e.mainScriptIndex = -1;
}

void logSummary(Engine& e) {
    const std::string mark(1, kEngineMark);
    consoleLog(e, mark + "All Game Data read :");
    const std::pair<int, const char*> counts[] = {{e.roomCount, " Rooms."},
                                                  {e.characterCount, " Characters."},
                                                  {e.itemCount, " Items."},
                                                  {e.objects.size(), " Objects."},
                                                  {e.scripts.size(), " Scripts."}};
    // Each count gets its own console line after the heading line.
    for (const auto& [count, label] : counts) consoleLog(e, mark + "   " + std::to_string(count) + label);
}

template <class Read>
std::optional<LoadError> readFile(Reader& r, const std::string& text, const std::string& fileName, Read read) {
    LineReader in(text, fileName);
    read(r, in);
    // The file's result is the first error the LineReader recorded, if any; the read function
    // returns nothing itself.
    return in.error();
}

constexpr std::uintmax_t kMaxTextFileSize = 256u << 20;

// Reads a whole file; a missing or oversized file gives an error naming it.
std::optional<LoadError> loadTextFile(const fs::path& path, std::string& out) {
    // Errors name only the file, not its folder.
    const std::string name = path.filename().string();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return LoadError{name, 0, "file not found"};
    if (size > kMaxTextFileSize) return LoadError{name, 0, "file too large"};
    std::ifstream file(path, std::ios::binary);
    // The buffer is sized first and filled in one read; a short read gives "file could not be
    // read".
    out.resize(static_cast<size_t>(size));
    if (!file || !file.read(out.data(), static_cast<std::streamsize>(size)))
        return LoadError{name, 0, "file could not be read"};
    return std::nullopt;
}

// The entry with this name in any letter case: an exact match first, else the first
// by name.
std::optional<std::string> findNoCase(const std::vector<std::string>& entries, const std::string& name) {
    std::optional<std::string> best;
    for (const std::string& candidate : entries) {
        if (!equalsNoCase(candidate, name)) continue;
        // An exact match wins at once; among the other case variants the smallest by byte order is
        // kept, e.g. "Game.001" before "game.001".
        if (candidate == name) return candidate;
        if (!best || candidate < *best) best = candidate;
    }
    return best;
}

}  // namespace

void stripComments(LineList& lines) {
    // inComment lives across lines, so a "(*" comment can span several lines.
    bool inComment = false;
    for (std::string& line : lines) {
        std::string kept;
        size_t pos = 0;
        bool changed = false;
        while (pos < line.size()) {
            if (inComment) {
                const size_t end = line.find("*)", pos);
                changed = true;
                if (end == std::string::npos) {
                    pos = line.size();
                    break;
                }
                pos = end + 2;
                inComment = false;
            } else {
                const size_t start = line.find("(*", pos);
                // Text before the next "(*" is kept; without one, the rest of the line is.
                kept.append(line, pos, start == std::string::npos ? std::string::npos : start - pos);
                if (start == std::string::npos) break;
                pos = start + 2;
                inComment = true;
                changed = true;
            }
        }
        if (!changed) continue;
        // Only changed lines are rewritten. Example: "go (* note *) now" becomes "go  now", and a
        // line that was all comment becomes six spaces instead of empty.
        line = kept.empty() ? std::string(6, ' ') : std::move(kept);
    }
}

std::optional<std::string> decodeArchivePassword(std::string_view line) {
    line = trimView(line);
    // The line must be 60 characters after trimming: 20 groups of three decimal digits, one group
    // per password character.
    if (line.size() != 60) return std::nullopt;
    std::string password;
    for (int k = 1; k <= 20; ++k) {
        int value = 0;
        for (char c : line.substr(static_cast<size_t>(k - 1) * 3, 3)) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        // Groups 1-5 are divided by 5, 6-10 by 4, 11-15 by 6 and 16-20 by 3, with integer
        // division: "250" in group 1 gives 50. A quotient outside 1..255 rejects the line.
        const int divisor = k <= 5 ? 5 : k <= 10 ? 4 : k <= 15 ? 6 : 3;
        const int code = value / divisor;
        if (code < 1 || code > 255) return std::nullopt;
        password += static_cast<char>(code);
    }
    return password;
}

std::optional<LoadError> readGameTexts(Engine& engine, const GameTexts& texts) {
    resetWorld(engine);
    engine.gameName = texts.baseName;
    Reader r{engine, {}, {}, {}, {}, {}, {}};
    // The version is taken from the header's first line before any file is read, because every
    // reader depends on it.
    r.version.code = versionCode(LineReader(texts.file001, "").next());
    engine.fileVersion = r.version.code;
    const std::string& base = texts.baseName;

    if (auto error = readFile(r, texts.file001, base + ".001", readHeader)) return error;
    // resetWorld leaves these counts alone, so they are zeroed here to count only the blocks of
    // the world file.
    engine.itemCount = engine.characterCount = engine.roomCount = 0;
    if (auto error = readFile(r, texts.file002, base + ".002", readWorld)) return error;
    // Runs after the whole world file, because a character's cell size depends on its room's
    // walkmap.
    computeCharacterCells(r);
    // Scripts come after the world, since their headers are resolved through the name indexes it
    // filled.
    if (auto error = readFile(r, texts.file003, base + ".003", readScripts)) return error;
    if (texts.file004) {
        auto readLang = [](Reader& rd, LineReader& in) { readLanguages(rd.engine, in); };
        if (auto error = readFile(r, *texts.file004, base + ".004", readLang)) return error;
    }
    if (texts.file005) {
        LineReader in(*texts.file005, base + ".005");
        auto password = decodeArchivePassword(in.next());
        // The message never quotes the line: it encodes the password.
        if (!password) return LoadError{in.fileName(), 1, "the archive password line is malformed"};
        engine.archivePassword = std::move(*password);
    }
    logSummary(engine);
    // The main script's brace table is built by the interpreter, which sits above the
    // reader: it rebuilds the table whenever it no longer matches mainScriptIndex.
    if (!engine.header.mainScriptName.empty())
        engine.mainScriptIndex = engine.scripts.find(engine.header.mainScriptName, -1);
    // A menu room whose name matches no room turns the menu room off instead of failing the load.
    if (engine.header.menuRoomEnabled && engine.rooms.find(engine.header.menuRoomName, -1) < 0)
        engine.header.menuRoomEnabled = false;
    return std::nullopt;
}

// The game data holds only its five text files; nothing else is extracted from it. Each
// is far below this bound even for a game that fills every table.
const std::vector<std::string> kGameTextPatterns = {"*.001", "*.002", "*.003", "*.004", "*.005"};
constexpr ExtractLimits kGameTextLimits{std::uint64_t{256} << 20, std::uint64_t{1} << 30};

std::optional<LoadError> readGameData(Engine& engine, const std::string& dataFileName) {
    const fs::path& textsDir = engine.paths.textsDir;
    if (!engine.services.archive) return LoadError{dataFileName, 0, "no archive service"};
    ExtractResult extracted = engine.services.archive->extract(engine.paths.dataDir / dataFileName,
                                                               kGameTextPatterns, textsDir, engine.archivePassword,
                                                               kGameTextLimits);
    // The archive service's errors already name the archive.
    if (!extracted.ok) return LoadError{"", 0, extracted.error};
    for (const std::string& entry : extracted.refused)
        consoleLog(engine, std::string(1, kEngineMark) + "Entry '" + entry + "' of " + dataFileName +
                               " refused: it would leave the data folder");

    // The base name comes from this archive's own entries, never from files left over.
    std::optional<std::string> firstName;
    for (const std::string& entry : extracted.extracted)
        if (entry.find('/') == std::string::npos && wildcardMatch("*.001", entry) && (!firstName || entry < *firstName))
            firstName = entry;
    if (!firstName) return LoadError{"*.001", 0, "file not found"};
    GameTexts texts;
    // The last four characters, ".001", are cut: "game.001" gives "game".
    texts.baseName = firstName->substr(0, firstName->size() - 4);
    struct Part {
        const char* extension;
        std::string* required;
        std::optional<std::string>* optional;
    };
    const Part parts[] = {{".001", &texts.file001, nullptr},
                          {".002", &texts.file002, nullptr},
                          {".003", &texts.file003, nullptr},
                          {".004", nullptr, &texts.file004},
                          {".005", nullptr, &texts.file005}};
    for (const Part& part : parts) {
        const std::string name = texts.baseName + part.extension;
        // Each part is looked up among the extracted entries by name in any letter case, so
        // "GAME.002" matches the base "game".
        const auto entry = findNoCase(extracted.extracted, name);
        if (!entry) {
            if (part.required) return LoadError{name, 0, "file not found"};
            continue;
        }
        // An optional part gets its string only when found, so an absent .004 or .005 stays empty
        // and readGameTexts skips it.
        std::string& out = part.required ? *part.required : part.optional->emplace();
        if (auto error = loadTextFile(textsDir / *entry, out)) return error;
    }
    return readGameTexts(engine, texts);
}

}  // namespace tessaly
