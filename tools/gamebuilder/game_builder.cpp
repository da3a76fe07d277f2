/*
 * Builds a game folder from a GameBuilder: validate checks names, scripts, counts and header
 * codes, then text001 to text005 render the game as CR LF line texts. Those texts carry few labels
 * or counts, so the order and number of lines is their layout. Every optional line is gated on the
 * code that versionCode derives from the header's version text, wrapped in a VersionGate.
 * Fixed-size records are padded to their full length through elementOr, so each record of a kind
 * has the same number of lines. writeGameFolder packs the texts into data/game.dat, renders the
 * header fonts into nested archives, and writes one zip per media kind from archiveFiles, which
 * addMedia fills together with the name pools that text001 lists.
 */
#include "gamebuilder/game_builder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <variant>
#include <system_error>

#include "platform/impl/zip_writer.h"

namespace tessaly {

using namespace build;

namespace {

// Password of game.dat in every build, and of the media and font archives when the game sets no
// password of its own.
constexpr const char* kDefaultPassword = "dudud";
// Code that versionCode returns for "9.9"; VersionGate treats it apart from ordinary codes rather
// than as a large number.
constexpr int kVersion99 = 99;
// Stands in for ';' inside frame scripts (encodeFrameScript), so a script in the last field of a
// ';'-joined line adds no fields.
constexpr char kEncodedSemicolon = '\xAF';
// Counts the writers pad to: missing states, frames, cursor images and extra names are filled with
// defaults, and entries beyond the count are not written.
constexpr int kObjectStates = 10;
constexpr int kCharacterStates = 36;
constexpr int kFramesPerState = 30;
constexpr int kItemFrames = 25;
constexpr int kCursorImages = 25;
constexpr int kExtraNames = 20;

// Which optional lines a version writes. "9.9" is newer than every version for the
// lines that name it and older than every version for all others.
struct VersionGate {
    // Result of versionCode: 1..22 for "1.1".."3.2" ((major - 1) * 10 + minor), 99 for "9.9", 0
    // when the text is not recognised.
    int code = 0;
    // Excludes 9.9, so code 99 fails from(18); code 0 fails it for any positive minCode.
    bool from(int minCode) const { return code != kVersion99 && code >= minCode; }
    // Example: "1.2" gives code 2, so fromOr99(5) is false, while "9.9" passes every fromOr99
    // gate.
    bool fromOr99(int minCode) const { return code == kVersion99 || code >= minCode; }
    // validate rejects a header that fails this, so the writers normally see it true.
    bool recognised() const { return code > 0; }
};

// Collects CR LF terminated lines.
class LineWriter {
public:
    // The last line also gets CR LF, so every text ends with a line break.
    void line(const std::string& text) {
        out_ += text;
        out_ += "\r\n";
    }
    void number(long long value) { line(std::to_string(value)); }
    // True is written as -1 and false as 0.
    void boolean(bool value) { line(value ? "-1" : "0"); }
    // Placeholder that keeps the lines after it at their positions.
    void ignored() { line("(unused)"); }
    // A value at a fixed column: the label is padded or cut to the columns before it.
    void labelled(int column, const std::string& label, const std::string& value) {
        // Example: column 16 with "Resolution :" (12 characters) pads the head to 15 characters,
        // so the value starts in column 16; a label of 15 or more characters is cut to 15.
        std::string head = label.substr(0, static_cast<size_t>(column - 1));
        head.resize(static_cast<size_t>(column - 1), ' ');
        line(head + value);
    }
    void lines(const ScriptLines& list) {
        for (const auto& l : list) line(l);
    }
    // Moves the buffer out; each text method calls it once, as its last step.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Joins with ';' and no escaping: an empty list gives "" and empty fields give adjacent
// separators. Names are checked for ';' because of this.
std::string joinFields(std::initializer_list<std::string> fields) {
    std::string out;
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += ';';
        out += f;
        first = false;
    }
    return out;
}

std::string encodeFrameScript(std::string script) {
    for (char& c : script)
        if (c == ';') c = kEncodedSemicolon;
    return script;
}

// Six significant digits: 0.5 gives "0.5", 1234567.0 gives "1.23457e+06".
std::string formatFraction(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    return buf;
}

std::string zeroPadded(int value, int width) {
    std::string digits = std::to_string(value);
    // Only pads, never cuts: 7 at width 3 gives "007", while 1234 stays "1234".
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

// index1 is 1-based. Outside 1..size the call returns a reference to fallback, so the caller must
// keep fallback alive while it uses the result.
template <class T>
const T& elementOr(const std::vector<T>& list, int index1, const T& fallback) {
    return index1 >= 1 && index1 <= static_cast<int>(list.size()) ? list[static_cast<size_t>(index1 - 1)] : fallback;
}

// --- *.001 --------------------------------------------------------------------------

void writeFonts(LineWriter& w, const Header& h, VersionGate v) {
    // Versions below 1.6, 9.9 and unrecognised codes get one placeholder line instead of the font
    // list.
    if (!v.from(6)) {
        w.ignored();
        return;
    }
    // From 2.3 a font line has nine fields: the name, seven empty fields and the fade time, e.g.
    // "Title;;;;;;;;250".
    for (const auto& font : h.fonts)
        w.line(v.from(13) ? joinFields({font.name, "", "", "", "", "", "", "", std::to_string(font.fadeMs)})
                          : font.name);
    // Ends the font list; checkHeader refuses font names starting with "GameFont" so that no font
    // line can look like this one.
    w.line("GameFont");
}

void writeScreenAndScripts(LineWriter& w, const Header& h, VersionGate v) {
    // The version text is written as given, while the gates work on its code.
    w.line(h.version);
    w.line("Tessaly game");
    if (v.from(8)) w.ignored();
    w.labelled(16, "Resolution :", h.resolution);
    writeFonts(w, h, v);
    w.ignored();
    w.ignored();
    // From 1.5 three more placeholder lines follow; 9.9 does not get them.
    if (v.from(5))
        for (int i = 0; i < 3; ++i) w.ignored();
    w.ignored();
    if (v.from(7)) w.ignored();
    if (v.from(10)) {
        w.boolean(h.overlayShown);
        w.line(h.overlayImage);
    }
    w.labelled(15, "Startscript :", h.startScript);
    // Main script and interface room exist from 1.4 and in 9.9.
    if (v.fromOr99(4)) {
        w.line(h.mainScript);
        w.line(h.interfaceRoom);
    }
    w.labelled(16, "Fadekind :", std::to_string(h.fadeKind));
    std::string flags;
    // One '1' or '0' per flag, in order, e.g. {true, false, true} gives "101".
    for (bool f : h.flags) flags += f ? '1' : '0';
    w.labelled(10, "Flags :", flags);
    if (v.from(11)) w.number(h.actionLineOffset);
    // The menu room pair exists from 1.2 and in 9.9.
    if (v.fromOr99(2)) {
        w.boolean(h.menuRoomEnabled);
        w.line(h.menuRoom);
    }
}

void writeInterface(LineWriter& w, const Header& h, VersionGate v) {
    // Three digits, e.g. 40 gives "040"; checkHeader keeps the height in 0..999, so the field
    // never grows.
    w.labelled(14, "Taskbar :", zeroPadded(h.taskbarHeight, 3));
    w.labelled(12, "Taskroom :", h.taskbarRoom);
    w.labelled(13, "Taskmode :", h.taskbarMode);
    // e.g. "Taskbar;show;2".
    w.line(joinFields({"Taskbar", h.taskbarHide ? "hide" : "show", std::to_string(h.actionStyle)}));
    // The wheel flag and three numbers exist only from 2.4, never in 9.9.
    if (v.from(14)) {
        w.boolean(h.wheelEnabled);
        w.number(h.menuRoomFadeMs);
        w.number(h.textSceneFadeMs);
        w.number(h.interfaceTransparency);
    }
    w.labelled(14, "TGA colour :", std::to_string(h.tgaColorKey));
    w.labelled(15, "Menu colour A:", std::to_string(h.menuColorA));
    w.labelled(19, "Menu colour B :", std::to_string(h.menuColorB));
    w.labelled(13, "Menu text :", std::to_string(h.menuColorC));
    w.labelled(16, "Text colours :", joinFields({std::to_string(h.offTextColor), std::to_string(h.infoTextColor)}));
    // Five scene numbers from 1.5 and in 9.9, in this fixed order.
    if (v.fromOr99(5))
        for (int n : {h.sceneAreaStyle, h.sceneBorderStyle, h.sceneBorderColor, h.sceneRowColor, h.sceneSelectedColor})
            w.number(n);
    // Unlike the lines around it, the scene text colour is left out in 9.9.
    if (v.from(15)) w.number(h.sceneTextColor);
    if (v.fromOr99(5)) w.boolean(h.itemStyle);
    if (v.fromOr99(16)) w.boolean(h.musicDucking);
    // The coin block of six lines exists from 2.7 and in 9.9.
    if (v.fromOr99(17)) {
        w.boolean(h.coinEnabled);
        w.boolean(h.coinOnRightClick);
        w.line(h.coinRoom);
        w.number(h.coinFadeTime);
        w.number(h.coinHotspotV);
        w.number(h.coinHotspotH);
    }
    w.labelled(12, "Use :", h.useConnective);
    w.labelled(12, "Give :", h.giveConnective);
    w.labelled(12, "Idle :", h.idleActionText);
    w.ignored();
}

// Two lines per entry, name then file name, as addMedia records them (e.g. "door" and "door.png").
void writePairs(LineWriter& w, const std::vector<PoolEntry>& pool) {
    for (const auto& e : pool) {
        w.line(e.name);
        w.line(e.file);
    }
}

void writeVariablesAndPools(LineWriter& w, const GameBuilder& g, VersionGate v) {
    // The value follows the name with no separator, e.g. "doorOpen-1"; checkName keeps ';' and
    // line breaks out of the name.
    for (const auto& b : g.header.booleans) w.line(b.name + (b.value ? "-1" : "0"));
    w.line("Commands :");
    // Each action takes two lines, key then label; checkHeader allows at most 20 actions.
    for (const auto& a : g.header.actions) {
        w.line(a.key);
        w.line(a.label);
    }
    // The two pool headers are written back to back with nothing between them.
    w.line("Mediapool :");
    w.line("Gamepool :");
    w.line("Images :");
    writePairs(w, g.imagePool);
    w.line("Sounds :");
    writePairs(w, g.soundPool);
    w.line("Music :");
    writePairs(w, g.musicPool);
    // Before 1.3 (and in 9.9) the music pool runs to the end: there is no movie pool.
    if (v.from(3)) {
        w.line("Movie :");
        writePairs(w, g.moviePool);
    }
}

// --- *.002 --------------------------------------------------------------------------

void writeCursor(LineWriter& w, const Cursor& c) {
    // Always 25 image lines, empty for missing images; images past 25 are not written.
    for (int i = 1; i <= kCursorImages; ++i) w.line(elementOr(c.images, i, std::string()));
    w.number(c.value);
    w.number(c.delay);
    w.number(c.hotspotX);
    w.number(c.hotspotY);
}

// Three lines per frame: two image names, then five fields with both positions and the encoded
// script.
void writeFrame(LineWriter& w, const Frame& f) {
    w.line(f.image);
    w.line(f.image2);
    w.line(joinFields({std::to_string(f.imageX), std::to_string(f.imageY), std::to_string(f.image2X),
                       std::to_string(f.image2Y), encodeFrameScript(f.script)}));
}

void writeFrames(LineWriter& w, const std::vector<Frame>& frames) {
    static const Frame kEmpty;
    // Slots past the end of the list get kEmpty, and frames past 30 are dropped, so each state
    // takes 90 lines.
    for (int n = 1; n <= kFramesPerState; ++n) writeFrame(w, elementOr(frames, n, kEmpty));
}

void writeItem(LineWriter& w, const ItemDef& item, VersionGate v) {
    static const ItemState kEmptyState;
    static const ItemFrame kEmptyFrame;
    w.line("//Item " + item.name);
    // Ten states from 3.2, but one below 3.2 and in 9.9; each state is 25 frame lines plus its
    // delay line.
    int states = v.from(22) ? kObjectStates : 1;
    for (int s = 1; s <= states; ++s) {
        const ItemState& state = elementOr(item.states, s, kEmptyState);
        for (int n = 1; n <= kItemFrames; ++n) {
            const ItemFrame& f = elementOr(state.frames, n, kEmptyFrame);
            // Image and script share one line, with the script's semicolons swapped for
            // kEncodedSemicolon.
            w.line(joinFields({f.image, encodeFrameScript(f.script)}));
        }
        w.number(state.delay);
    }
}

void writeObjectDef(LineWriter& w, const ObjectDef& obj, VersionGate v) {
    static const State kEmptyState;
    w.line("//Object " + obj.name);
    w.number(obj.width);
    w.number(obj.height);
    // The additive flag is written only for a recognised version.
    if (v.recognised()) w.boolean(obj.additive);
    // Ten states whatever obj.states holds: 30 frames (90 lines) and a delay line each.
    for (int s = 1; s <= kObjectStates; ++s) {
        const State& state = elementOr(obj.states, s, kEmptyState);
        writeFrames(w, state.frames);
        w.number(state.delay);
    }
}

// Twenty fields; with extraNames {"Bob"} the line reads "Bob;extra 2;extra 3;...;extra 20".
std::string extraNamesLine(const CharacterDef& def) {
    std::string line;
    for (int n = 1; n <= kExtraNames; ++n) {
        if (n > 1) line += ';';
        line += elementOr(def.extraNames, n, "extra " + std::to_string(n));
    }
    return line;
}

void writeCharacterDef(LineWriter& w, const CharacterDef& def, VersionGate v) {
    static const CharacterState kEmptyState;
    w.line("//Character " + def.name);
    w.number(def.textColor);
    w.number(def.walkSpeed);
    // Block from 1.8 (not 9.9), with nested gates for 2.2, 3.1 and 3.0.
    if (v.from(8)) {
        w.boolean(def.noZoom);
        w.boolean(def.ownLeftImages);
        if (v.from(12)) w.boolean(def.keepImages);
        if (v.from(21)) w.boolean(def.notSolid);
        w.line(def.walkSound);
        if (v.from(20)) w.line(extraNamesLine(def));
        w.number(def.font);
    }
    // Scale from 1.9, not in 9.9.
    if (v.from(9)) w.number(def.scale);
    // 36 states each: mirror axes, anchor, 30 frames and a delay.
    for (int s = 1; s <= kCharacterStates; ++s) {
        const CharacterState& state = elementOr(def.states, s, kEmptyState);
        w.number(state.mirrorAxisX);
        w.number(state.mirrorAxisY);
        w.number(state.anchorX);
        w.number(state.anchorY);
        writeFrames(w, state.frames);
        w.number(state.delay);
    }
}

void writeCharacter(LineWriter& w, const Character& c) {
    w.line("//Rcharacter " + c.name);
    w.line(c.definition);
    w.line(c.room);
    w.number(c.x);
    w.number(c.y);
    w.number(c.direction);
    w.boolean(c.visible);
    w.ignored();
}

void writeFxShape(LineWriter& w, const FxShape& s) {
    // Both flags on one line as -1/0, e.g. "-1;0".
    w.line(joinFields({s.active ? "-1" : "0", s.centreMirror ? "-1" : "0"}));
    w.number(s.kind);
    w.line(s.name);
    w.number(s.layer);
    w.number(s.shiftX);
    w.number(s.shiftY);
    w.number(s.strength);
    std::string points;
    // Points joined by ';'; an empty point list writes an empty line.
    for (size_t i = 0; i < s.points.size(); ++i) points += (i ? ";" : "") + std::to_string(s.points[i]);
    w.line(points);
}

struct CellFlags {
    // Blocked by default, so a cell outside the given walkmap counts as blocked.
    bool blocked = true;
    bool hasScript = false;
};

// x and y are 1-based; walkmapLine passes x in 1..columns and y in 1..rows.
CellFlags cellFlags(const Room& room, int x, int y) {
    CellFlags flags;
    // Rows past the end of walkmap, and positions past a short row's end, keep the defaults.
    if (y <= static_cast<int>(room.walkmap.size())) {
        const std::string& row = room.walkmap[static_cast<size_t>(y - 1)];
        if (x <= static_cast<int>(row.size())) {
            char c = row[static_cast<size_t>(x - 1)];
            // '#' is blocked, 'S' blocked with a script, 's' free with a script, '.' free.
            flags.blocked = c == '#' || c == 'S';
            flags.hasScript = c == 's' || c == 'S';
        }
    }
    // A cell script marks its cell even when the walkmap character is '.' or missing; every call
    // scans all cell scripts.
    for (const auto& cell : room.cellScripts)
        if (cell.x == x && cell.y == y) flags.hasScript = true;
    return flags;
}

// Two characters a cell, column by column; the length tells the reader the grid size.
std::string walkmapLine(const Room& room) {
    // Fine walkmaps double both sides: 192 x 96 instead of 96 x 48.
    int columns = room.fineWalkmap ? 192 : 96;
    int rows = room.fineWalkmap ? 96 : 48;
    std::string line;
    line.reserve(static_cast<size_t>(columns * rows * 2));
    // Column-major: all rows of column 1 come first. A coarse map gives 96 * 48 * 2 = 9216
    // characters, a fine one 36864. A '.' cell without script writes "00", a cell past the given
    // rows "10".
    for (int x = 1; x <= columns; ++x)
        for (int y = 1; y <= rows; ++y) {
            CellFlags f = cellFlags(room, x, y);
            line += f.blocked ? '1' : '0';
            line += f.hasScript ? '1' : '0';
        }
    return line;
}

void writePlacedObject(LineWriter& w, const PlacedObject& o) {
    // Placed objects start with ";;", not "//", under their room record.
    w.line(";;Roomobject " + o.name);
    w.line(o.object);
    w.number(o.x);
    w.number(o.y);
    w.number(o.state);
    w.number(o.depthClass);
    w.number(o.layer);
    w.ignored();
}

void writeRoom(LineWriter& w, const Room& room, VersionGate v) {
    w.line("//Room " + room.name);
    // Six numbers in fixed order, written for every version.
    for (int n : {room.width, room.height, room.scrollX, room.scrollY, room.zoomTopRow, room.zoomBottomRow})
        w.number(n);
    // Zoom step from 1.5 and in 9.9.
    if (v.fromOr99(5)) w.number(room.zoomStep);
    w.line(room.background);
    if (v.recognised()) w.line(room.parallax);
    // The fine flag is written from 2.9 and in 9.9, but walkmapLine sizes the grid by fineWalkmap
    // for every version.
    if (v.fromOr99(19)) w.boolean(room.fineWalkmap);
    if (v.fromOr99(18))
        for (int k = 1; k <= 3; ++k) writeFxShape(w, elementOr(room.fxShapes, k, defaultFxShape(k)));
    w.boolean(room.inventoryShown);
    // Four integers and two spacings through formatFraction, e.g. "10;400;6;1;1.5;0".
    w.line(joinFields({std::to_string(room.inventoryX), std::to_string(room.inventoryY),
                       std::to_string(room.inventoryColumns), std::to_string(room.inventoryRows),
                       formatFraction(room.inventoryColumnSpacing), formatFraction(room.inventoryRowSpacing)}));
    w.line(walkmapLine(room));
    // Placed objects follow the walkmap line with no count before them.
    for (const auto& o : room.objects) writePlacedObject(w, o);
}

// --- *.003 --------------------------------------------------------------------------

void writeScriptBlock(LineWriter& w, const std::string& header, const ScriptLines& script) {
    // An empty script writes no header at all, so only owners with script lines appear in .003.
    if (script.empty()) return;
    w.line(header);
    w.lines(script);
}

std::string walkmapHeader(const CellScript& cell, const std::string& room) {
    // e.g. cell (5, 12) in room "hall" gives "//Walkmap #005012hall"; checkRoom keeps x within 192
    // and y within 96, so three digits always fit.
    return "//Walkmap #" + zeroPadded(cell.x, 3) + zeroPadded(cell.y, 3) + room;
}

// --- validation ---------------------------------------------------------------------

bool hasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Returns the first bad line, numbered from 1. A line starting with "//" would look like the block
// headers that text003 writes.
std::optional<std::string> checkScript(const ScriptLines& script, const std::string& owner) {
    for (size_t i = 0; i < script.size(); ++i) {
        if (hasLineBreak(script[i]))
            return owner + ", script line " + std::to_string(i + 1) + ": line break inside a line";
        if (script[i].rfind("//", 0) == 0)
            return owner + ", script line " + std::to_string(i + 1) + ": a script line must not start with \"//\"";
    }
    return std::nullopt;
}

std::optional<std::string> checkName(const std::string& name, const std::string& what) {
    // Names become whole lines or ';'-joined fields, so empty names, ';' and line breaks are
    // refused.
    if (name.empty()) return what + ": the name is empty";
    if (hasLineBreak(name) || name.find(';') != std::string::npos)
        return what + " \"" + name + "\": the name must not contain ';' or a line break";
    return std::nullopt;
}

template <class T>
std::optional<std::string> checkCount(const std::vector<T>& list, size_t limit, const std::string& what) {
    if (list.size() > limit) return what + ": more than " + std::to_string(limit);
    return std::nullopt;
}

std::optional<std::string> checkRoom(const Room& room) {
    // The label is built before the name check so that later messages quote the name.
    std::string what = "room \"" + room.name + "\"";
    if (auto e = checkName(room.name, "room")) return e;
    if (auto e = checkScript(room.script, what)) return e;
    if (auto e = checkCount(room.fxShapes, 3, what + " effect shapes")) return e;
    // The same grid sizes as walkmapLine for the same flag.
    size_t columns = room.fineWalkmap ? 192 : 96, rows = room.fineWalkmap ? 96 : 48;
    if (room.walkmap.size() > rows) return what + ": the walkmap has more than " + std::to_string(rows) + " rows";
    for (const auto& row : room.walkmap) {
        if (row.size() > columns) return what + ": a walkmap row is longer than " + std::to_string(columns) + " cells";
        if (row.find_first_not_of(".#sS") != std::string::npos)
            return what + ": walkmap cells are '.', '#', 's' or 'S'";
    }
    for (const auto& cell : room.cellScripts) {
        // Cell scripts must lie inside the grid, which also keeps walkmapHeader's fields at three
        // digits.
        if (cell.x < 1 || cell.y < 1 || cell.x > static_cast<int>(columns) || cell.y > static_cast<int>(rows))
            return what + ": cell script outside the walkmap";
        if (auto e = checkScript(cell.script, what + " cell script")) return e;
    }
    for (const auto& o : room.objects) {
        if (auto e = checkName(o.name, what + " object")) return e;
        if (auto e = checkScript(o.script, what + " object \"" + o.name + "\"")) return e;
    }
    return std::nullopt;
}

std::optional<std::string> checkHeader(const Header& h, VersionGate v) {
    // e.g. "3.3" (code 23), "1.0" (code 0) or "1.3" cut to "1." are refused.
    if (h.version.size() < 3 || !v.recognised()) return "header: unknown version \"" + h.version + "\"";
    if (h.resolution.size() != 3) return "header: the resolution code has three characters";
    // The fade kind and taskbar checks match the fixed widths written by writeScreenAndScripts and
    // writeInterface.
    if (h.fadeKind < 0 || h.fadeKind > 9) return "header: the fade kind is one digit";
    if (h.taskbarHeight < 0 || h.taskbarHeight > 999) return "header: the taskbar height has at most three digits";
    if (h.taskbarMode.size() != 1) return "header: the taskbar mode is one character";
    if (h.actions.size() > 20) return std::string("header: more than 20 actions");
    for (const auto& f : h.fonts)
        if (f.name.rfind("GameFont", 0) == 0 || f.name.find(';') != std::string::npos)
            return "header: font \"" + f.name + "\" must not start with GameFont or contain ';'";
    for (const auto& b : h.booleans)
        if (auto e = checkName(b.name, "boolean variable")) return e;
    return std::nullopt;
}

std::optional<std::string> checkLanguages(const std::vector<Language>& languages) {
    if (languages.size() > 11) return std::string("more than 10 extra languages");
    for (const auto& lang : languages)
        for (const auto& list : lang.lists)
            for (const auto& line : list)
                if (line.rfind("*/*", 0) == 0 || hasLineBreak(line))
                    return "language \"" + lang.name + "\": a text must not start with \"*/*\" or hold a line break";
    return std::nullopt;
}

std::optional<std::string> checkPassword(const std::string& password) {
    // An empty password is allowed: text005 is left out and the media archives use
    // kDefaultPassword.
    if (password.empty()) return std::nullopt;
    if (password.size() != 20) return std::string("the archive password has exactly 20 characters");
    for (unsigned char c : password)
        if (c < 1 || c * 6 > 999) return std::string("the archive password holds a character that cannot be encoded");
    return std::nullopt;
}

std::optional<std::string> writeFile(const std::filesystem::path& file, const std::string& bytes) {
    // Truncates any existing file; an empty bytes string writes an empty file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write covers both a failed open and a failed write.
    if (!out) return "cannot write " + file.string();
    return std::nullopt;
}

struct ArchiveName {
    Archive archive;
    const char* file;
};
// writeGameFolder writes the archives in this order.
constexpr ArchiveName kArchiveNames[] = {{Archive::gfx, "gfx.dat"},
                                         {Archive::sfx, "sfx.dat"},
                                         {Archive::music, "music.dat"},
                                         {Archive::movie, "movie.dat"},
                                         {Archive::fonts, "fonts.dat"}};

std::variant<FontFiles, std::string> renderBuildFont(const Font& font, const std::string& description,
                                                     const std::string& bitmapPrefix) {
    // A font with no file name falls back to kDefaultFontFile.
    return renderFont(font.file.empty() ? kDefaultFontFile : font.file, font.size, description, bitmapPrefix);
}

std::vector<ZipEntry> zipEntries(const FontFiles& files) {
    std::vector<ZipEntry> entries;
    for (const auto& [name, bytes] : files) entries.push_back({name, bytes});
    return entries;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), {});
    // Only a failure other than reaching the end is an error, e.g. a file that cannot be opened.
    if (!in && !in.eof()) return "cannot read " + file.string();
    return std::nullopt;
}

// Font n's archive "font.00" + n (its description and bitmaps) inside fonts.dat. The
// nested archive is written through a scratch file beside the output.
std::optional<std::string> addGameFonts(const std::vector<Font>& fonts, const std::filesystem::path& data,
                                        const std::string& password, std::map<std::string, std::string>& entries) {
    // Fonts are numbered from 1: the first becomes "font.001" with description "fontdata.001" and
    // bitmaps prefixed "font1".
    for (size_t i = 0; i < fonts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string archive = "font.00" + n;
        // An entry of that name already in the fonts archive, e.g. one added through addMedia, is
        // kept and nothing is rendered.
        if (entries.count(archive)) continue;
        auto rendered = renderBuildFont(fonts[i], "fontdata.00" + n, "font" + n);
        if (auto* error = std::get_if<std::string>(&rendered)) return "font " + n + ": " + *error;
        // The scratch file lives in the data folder next to the archives.
        const std::filesystem::path scratch = data / (archive + ".part");
        auto e = writeZip(scratch, zipEntries(std::get<FontFiles>(rendered)), password);
        // The bytes are read only when writeZip succeeded; entries[archive] receives the whole
        // nested archive.
        if (!e) e = readWholeFile(scratch, entries[archive]);
        std::error_code ec;
        // The scratch file is removed on success and failure; the error_code overload makes a
        // failed removal silent instead of throwing.
        std::filesystem::remove(scratch, ec);
        if (e) return e;
    }
    return std::nullopt;
}

std::optional<std::string> writeBuiltinFont(const Font& font, const std::filesystem::path& file,
                                            const std::string& password) {
    // Without an explicit font file nothing is written, so font.dat exists only when builtinFont
    // names a file.
    if (font.file.empty()) return std::nullopt;
    auto rendered = renderBuildFont(font, "fontdata.sta", "fontsta");
    if (auto* error = std::get_if<std::string>(&rendered)) return "built-in font: " + *error;
    return writeZip(file, zipEntries(std::get<FontFiles>(rendered)), password);
}

}  // namespace

// Shape k starts 105 pixels per k from the left edge: k = 1 gives points {105, 100, 205, 100, 105,
// 200, 105, 200}, k = 3 starts at 315.
FxShape build::defaultFxShape(int k) {
    FxShape s;
    int left = 105 * k;
    s.points = {left, 100, left + 100, 100, left, 200, left, 200};
    return s;
}

// Examples: "1.3" gives 3, "2.2" gives 12, "3.2" gives 22; "3.3", "1.0", "4.1" and "1-3" give 0.
// Only the first three characters count, so "1.3b" gives 3 and "9.9x" gives 99.
int versionCode(const std::string& text) {
    if (text.size() < 3 || text[1] != '.') return 0;
    if (text.compare(0, 3, "9.9") == 0) return kVersion99;
    int major = text[0] - '0', minor = text[2] - '0';
    if (major < 1 || major > 3 || minor < 0 || minor > 9) return 0;
    int code = (major - 1) * 10 + minor;
    return code >= 1 && code <= 22 ? code : 0;
}

std::string encodeArchivePassword(const std::string& password) {
    static constexpr int kMultipliers[4] = {5, 4, 6, 3};
    std::string digits;
    // At most 20 characters. Positions 0-4 are multiplied by 5, 5-9 by 4, 10-14 by 6 and 15-19 by
    // 3, each product padded to three digits. 'A' (65) at position 0 gives "325", at position 10
    // "390". Twenty characters give 60 digits.
    for (size_t k = 0; k < password.size() && k < 20; ++k) {
        int value = static_cast<unsigned char>(password[k]) * kMultipliers[k / 5];
        digits += zeroPadded(value, 3);
    }
    return digits;
}

void GameBuilder::addMedia(Archive archive, const std::string& mediaName, const std::string& extension,
                           std::string bytes) {
    std::string file = mediaName + "." + extension;
    // The fonts archive has no pool, so font media land only in archiveFiles.
    static const std::map<Archive, std::vector<PoolEntry> GameBuilder::*> kPools = {
        {Archive::gfx, &GameBuilder::imagePool},
        {Archive::sfx, &GameBuilder::soundPool},
        {Archive::music, &GameBuilder::musicPool},
        {Archive::movie, &GameBuilder::moviePool}};
    // Adding the same name twice appends a second pool entry but overwrites the archive bytes.
    if (auto it = kPools.find(archive); it != kPools.end()) (this->*(it->second)).push_back({mediaName, file});
    archiveFiles[archive][file] = std::move(bytes);
}

// Runs the checks in a fixed order and returns the first message. Object and character definitions
// get only name checks.
std::optional<std::string> GameBuilder::validate() const {
    VersionGate v{versionCode(header.version)};
    if (auto e = checkName(name, "game")) return e;
    if (auto e = checkHeader(header, v)) return e;
    for (const auto& item : items) {
        if (auto e = checkName(item.name, "item")) return e;
        if (auto e = checkScript(item.script, "item \"" + item.name + "\"")) return e;
    }
    for (const auto& o : objects)
        if (auto e = checkName(o.name, "object")) return e;
    for (const auto& d : characterDefs)
        if (auto e = checkName(d.name, "character definition")) return e;
    for (const auto& c : characters) {
        if (auto e = checkName(c.name, "character")) return e;
        if (auto e = checkScript(c.script, "character \"" + c.name + "\"")) return e;
    }
    for (const auto& room : rooms)
        if (auto e = checkRoom(room)) return e;
    for (const auto& c : cutscenes) {
        if (auto e = checkName(c.name, "cutscene")) return e;
        if (auto e = checkScript(c.script, "cutscene \"" + c.name + "\"")) return e;
    }
    if (auto e = checkLanguages(languages)) return e;
    return checkPassword(password);
}

std::string GameBuilder::text001() const {
    LineWriter w;
    VersionGate v{versionCode(header.version)};
    // The three sections must follow in this order, since the lines carry no section counts.
    writeScreenAndScripts(w, header, v);
    writeInterface(w, header, v);
    writeVariablesAndPools(w, *this, v);
    return w.take();
}

std::string GameBuilder::text002() const {
    LineWriter w;
    VersionGate v{versionCode(header.version)};
    // Title and placeholder, then cursors, items, objects, character definitions, characters and
    // rooms. Each record has a "//" header, but no counts precede the sections.
    w.line("Tessaly world");
    w.ignored();
    for (const auto& c : cursors) writeCursor(w, c);
    for (const auto& item : items) writeItem(w, item, v);
    for (const auto& obj : objects) writeObjectDef(w, obj, v);
    for (const auto& def : characterDefs) writeCharacterDef(w, def, v);
    for (const auto& c : characters) writeCharacter(w, c);
    for (const auto& room : rooms) writeRoom(w, room, v);
    return w.take();
}

std::string GameBuilder::text003() const {
    LineWriter w;
    w.line("Tessaly scripts");
    w.ignored();
    // Block order is fixed. Object headers read "name;room", which is one reason names may not
    // hold ';'.
    for (const auto& room : rooms) writeScriptBlock(w, "//Room " + room.name, room.script);
    for (const auto& c : cutscenes) writeScriptBlock(w, "//Cutscene " + c.name, c.script);
    for (const auto& item : items) writeScriptBlock(w, "//Item " + item.name, item.script);
    for (const auto& c : characters) writeScriptBlock(w, "//Character " + c.name, c.script);
    for (const auto& room : rooms)
        for (const auto& o : room.objects) writeScriptBlock(w, "//Object " + o.name + ";" + room.name, o.script);
    for (const auto& room : rooms)
        for (const auto& cell : room.cellScripts) writeScriptBlock(w, walkmapHeader(cell, room.name), cell.script);
    return w.take();
}

std::string GameBuilder::text004() const {
    LineWriter w;
    w.line("Tessaly languages");
    for (size_t i = 0; i < languages.size(); ++i)
        for (size_t list = 0; list < 9; ++list) {
            w.lines(languages[i].lists[list]);
            // The ninth list's end line names the language that follows.
            bool namesNext = list == 8 && i + 1 < languages.size();
            w.line(namesNext ? "*/*" + languages[i + 1].name : "*/*");
        }
    return w.take();
}

// With a 20-character password this is 60 digits and CR LF.
std::string GameBuilder::text005() const { return encodeArchivePassword(password) + "\r\n"; }

std::optional<std::string> GameBuilder::writeGameFolder(const std::filesystem::path& dir) const {
    // Validation runs before anything touches the disk, so an invalid builder writes no files.
    if (auto e = validate()) return e;
    std::error_code ec;
    std::filesystem::path data = dir / "data";
    std::filesystem::create_directories(data, ec);
    if (ec) return "cannot create " + data.string() + ": " + ec.message();

    std::vector<ZipEntry> texts{{name + ".001", text001()}, {name + ".002", text002()}, {name + ".003", text003()}};
    if (!languages.empty()) texts.push_back({name + ".004", text004()});
    // The .004 and .005 texts exist only when the game has languages or a password.
    if (!password.empty()) texts.push_back({name + ".005", text005()});
    // game.dat always uses kDefaultPassword, whatever the game's password is.
    if (auto e = writeZip(data / "game.dat", texts, kDefaultPassword)) return e;

    const std::string& mediaPassword = password.empty() ? std::string(kDefaultPassword) : password;
    // A copy, so fonts can be added while the method stays const; files[Archive::fonts] creates
    // the map if no font media were added.
    auto files = archiveFiles;
    if (auto e = addGameFonts(header.fonts, data, mediaPassword, files[Archive::fonts])) return e;
    for (const auto& [archive, file] : kArchiveNames) {
        // The four media archives always exist (start-up opens the music archive);
        // the font archive only when the game has fonts.
        auto it = files.find(archive);
        bool empty = it == files.end() || it->second.empty();
        if (empty && archive == Archive::fonts) continue;
        std::vector<ZipEntry> entries;
        if (!empty)
            for (const auto& [entryName, bytes] : it->second) entries.push_back({entryName, bytes});
        // An empty media archive is still written, as a zip with no entries.
        if (auto e = writeZip(data / file, entries, mediaPassword)) return e;
    }
    // The built-in font goes straight into data/font.dat, not into fonts.dat.
    if (auto e = writeBuiltinFont(builtinFont, data / "font.dat", mediaPassword)) return e;
    // Both DLL files are written with zero bytes.
    if (auto e = writeFile(data / "unzdll.dll", "")) return e;
    // Any failed step returns at once, and files already written stay in place.
    return writeFile(dir / "bass.dll", "");
}

}  // namespace tessaly
