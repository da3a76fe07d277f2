// A whole game described in code, written out as a game folder: the game data text
// files, the password-protected archives and the files the start-up checks for.
// Tests, the packer tool and the benchmarks build their games with it.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gamebuilder/font_render.h"

namespace tessaly {

using ScriptLines = std::vector<std::string>;

namespace build {

// A font of the game: its name in the game data and the TrueType font (with its size in
// pixels) that the builder renders into the engine's bitmap font format.
struct Font {
    std::string name = "Arial";
    int fadeMs = 0;    // written from version 2.3 on
    std::string file;  // empty: DejaVu Sans
    int size = 16;
};

struct Action {
    std::string key;
    std::string label;
};

struct BoolVar {
    std::string name;
    bool value = false;
};

struct Header {
    std::string version = "3.2";
    std::string resolution = "640";  // "640", "320", "800", "102" or "200"
    std::vector<Font> fonts;
    bool overlayShown = false;
    std::string overlayImage;
    std::string startScript = "start";
    std::string mainScript;
    std::string interfaceRoom;
    int fadeKind = 1;  // one digit
    std::array<bool, 7> flags{true, false, true, false, false, false, false};
    int actionLineOffset = 0;
    bool menuRoomEnabled = false;
    std::string menuRoom;
    int taskbarHeight = 0;  // at most 3 digits
    std::string taskbarRoom;
    std::string taskbarMode = "0";  // one character
    bool taskbarHide = false;
    int actionStyle = 0;  // 1 action bar, 2 action coin, else cycling cursors
    bool wheelEnabled = false;
    int menuRoomFadeMs = 0;
    int textSceneFadeMs = 0;
    int interfaceTransparency = 0;  // percent
    int tgaColorKey = 16711935;
    int menuColorA = 12632256;
    int menuColorB = 4210752;
    int menuColorC = 16777215;
    int offTextColor = 16777215;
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
    std::string coinRoom;
    int coinFadeTime = 40;
    int coinHotspotV = 0;
    int coinHotspotH = 0;
    std::string useConnective = "with";
    std::string giveConnective = "to";
    std::string idleActionText = "walk to";
    std::vector<BoolVar> booleans;
    std::vector<Action> actions{{"look", "look at"}, {"use", "use"}, {"take", "take"}, {"talk", "talk to"}};
};

struct Cursor {
    std::vector<std::string> images;  // up to 25
    int value = 0;
    int delay = 5;
    int hotspotX = 0;
    int hotspotY = 0;
};

// A frame of an object or character state; the script's ';' are stored encoded.
struct Frame {
    std::string image;
    std::string image2;
    std::string script;
    int imageX = 0, imageY = 0;
    int image2X = 0, image2Y = 0;
};

struct State {
    std::vector<Frame> frames;  // up to 30
    int delay = 5;
};

struct ObjectDef {
    std::string name;
    int width = 0, height = 0;
    bool additive = false;
    std::vector<State> states;  // up to 10; missing states are written empty
};

struct ItemFrame {
    std::string image;
    std::string script;
};

struct ItemState {
    std::vector<ItemFrame> frames;  // up to 25
    int delay = 20;
};

struct ItemDef {
    std::string name;
    std::vector<ItemState> states;  // up to 10; before 3.2 only the first is written
    ScriptLines script;
};

struct CharacterState {
    int mirrorAxisX = 0, mirrorAxisY = 0;
    int anchorX = 0, anchorY = 0;
    std::vector<Frame> frames;  // up to 30
    int delay = 5;
};

struct CharacterDef {
    std::string name;
    int textColor = 16777215;
    int walkSpeed = 5;
    bool noZoom = false;
    bool ownLeftImages = false;
    bool keepImages = false;
    bool notSolid = false;
    std::string walkSound;
    std::vector<std::string> extraNames;  // up to 20; missing ones are "extra N"
    int font = 1;
    int scale = 100;
    std::vector<CharacterState> states;  // up to 36
};

struct Character {
    std::string name;
    std::string definition;
    std::string room;
    int x = 0, y = 0;
    int direction = 1;  // 1 down, 2 up, 3 right, 4 left
    bool visible = true;
    ScriptLines script;
};

struct FxShape {
    bool active = false;
    bool centreMirror = false;
    int kind = 0;
    std::string name;
    int layer = 15;
    int shiftX = -20, shiftY = -20;
    int strength = 125;
    std::array<int, 8> points{};
};

// The shape a room has when the game data gives none: shape k (1..3).
FxShape defaultFxShape(int k);

struct PlacedObject {
    std::string name;
    std::string object;  // definition name
    int x = 0, y = 0;
    int state = 1;
    int depthClass = 1;
    int layer = 1;
    ScriptLines script;
};

struct CellScript {
    int x = 1, y = 1;
    ScriptLines script;
};

struct Room {
    std::string name;
    int width = 640, height = 480;
    int scrollX = 0, scrollY = 0;
    int zoomTopRow = 0, zoomBottomRow = 0;
    int zoomStep = 3;
    std::string background;
    std::string parallax;
    bool fineWalkmap = false;
    std::vector<FxShape> fxShapes;  // up to 3; missing ones get defaultFxShape
    bool inventoryShown = false;
    int inventoryX = 0, inventoryY = 0;
    int inventoryColumns = 0, inventoryRows = 0;
    double inventoryColumnSpacing = 1.0;
    double inventoryRowSpacing = 1.0;
    // Rows of cells from the top-left: '.' free, '#' blocked, 's' free with a cell
    // script, 'S' blocked with one. Cells not given stay blocked.
    std::vector<std::string> walkmap;
    std::vector<PlacedObject> objects;
    ScriptLines script;
    std::vector<CellScript> cellScripts;  // their cells get the script flag too
};

struct Cutscene {
    std::string name;
    ScriptLines script;
};

// The nine text lists of a language: speech, speech voices, off-screen speech,
// off-screen voices, showinfo, textout, setstring, text scene rows, interface texts.
struct Language {
    std::string name;
    std::array<ScriptLines, 9> lists;
};

struct PoolEntry {
    std::string name;
    std::string file;
};

enum class Archive { gfx, sfx, music, movie, fonts };

}  // namespace build

// The encoded form of a 20-character archive password: 60 digits.
std::string encodeArchivePassword(const std::string& password);

// The version code of a version text ("1.1" = 1 ... "3.2" = 22, "9.9" = 99, else 0).
int versionCode(const std::string& versionText);

struct GameBuilder {
    std::string name = "game";  // base name of the text files inside game.dat
    build::Header header;
    std::array<build::Cursor, 10> cursors;
    std::vector<build::ItemDef> items;
    std::vector<build::ObjectDef> objects;
    std::vector<build::CharacterDef> characterDefs;
    std::vector<build::Character> characters;
    std::vector<build::Room> rooms;
    std::vector<build::Cutscene> cutscenes;
    std::vector<build::Language> languages;  // the first is the main language
    std::string password;                    // empty: the archives use the default password
    std::vector<build::PoolEntry> imagePool, soundPool, musicPool, moviePool;
    std::map<build::Archive, std::map<std::string, std::string>> archiveFiles;  // entry name -> bytes
    // The engine's built-in font, written as data/font.dat; an empty file writes none.
    // Game fonts (header.fonts) go into data/fonts.dat unless archiveFiles already holds
    // their archive ("font.00" + n).
    build::Font builtinFont{"builtin", 0, kDefaultBuiltinFontFile, 12};

    // Adds a pool entry (name -> name.extension) and its file to the matching archive.
    void addMedia(build::Archive archive, const std::string& mediaName, const std::string& extension,
                  std::string bytes);

    // Problems that would make the written files unreadable or read back differently
    // (lines that would look like block headers, values that do not fit their columns).
    std::optional<std::string> validate() const;

    std::string text001() const;
    std::string text002() const;
    std::string text003() const;
    std::string text004() const;
    std::string text005() const;

    // Writes dir/data/game.dat, the media archives, dir/data/unzdll.dll and dir/bass.dll.
    std::optional<std::string> writeGameFolder(const std::filesystem::path& dir) const;
};

}  // namespace tessaly
