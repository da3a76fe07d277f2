/*
 * Reads a game source folder (game.json plus the script and media files it names) into a
 * GameBuilder, and runs the pack command line on the result. There is one readValue overload per
 * build type. Each checks the JSON type and fills the value, and ObjectReader wraps one JSON
 * object and refuses keys no reader asked for. Every read error is thrown as a SourceError
 * carrying "game.json: PATH: message". loadGameSource catches it and returns it as a string, as it
 * does for JSON parse errors and validate() failures. Context keeps file references inside the
 * canonical source folder and, when given, collects packer notes and the JSON paths of scripts
 * read from files. runPack loads the source, prints notes and checkGameSource findings, and writes
 * the game folder only when no finding is an error.
 */
#include "gamebuilder/game_source.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <stdexcept>

#include "gamebuilder/png_conversion.h"
#include "world/text.h"

namespace tessaly {

using namespace build;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The description file at the root of the source folder; its name also starts every error message
// the readers produce.
constexpr const char* kDescription = "game.json";
// Source files larger than this are refused rather than read into memory.
constexpr std::uintmax_t kMaxSourceFileBytes = std::uintmax_t{256} << 20;

// A separate exception type, so that loadGameSource catches only the readers' own errors and turns
// them into its string result.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Never returns. For example, fail("rooms[2].width", "expected an integer, found a string") throws
// "game.json: rooms[2].width: expected an integer, found a string".
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw SourceError(std::string(kDescription) + ": " + path + ": " + message);
}

// Unicode code points of the Windows-1252 bytes 0x80..0x9F (0 where the byte is unused
// and stands for the same code point).
constexpr std::array<char32_t, 32> kCp1252High{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF map to the byte of the same value. Any other code
// point must appear in the table, or match a zero slot, whose index i stands for code point 0x80 +
// i itself. The match becomes byte 0x80 + i. Anything else returns false, so toCp1252 fails.
bool codePointToCp1252(char32_t cp, char& out) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<char>(cp);
        return true;
    }
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp || (kCp1252High[i] == 0 && cp == 0x80 + i)) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

// Game text is Windows-1252; the sources are UTF-8.
std::string toCp1252(const std::string& utf8, const std::string& path) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. A stray continuation byte or 0xF8..0xFF gives 0. For example, 0xC3 >> 5
        // is 6, so 0xC3 starts a 2-byte sequence.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        // Also fails when a sequence would run past the end of the text.
        if (length == 0 || i + static_cast<size_t>(length) > utf8.size()) fail(path, "text is not valid UTF-8");
        // The mask keeps the lead byte's payload bits. For example, for C3 A9 it is 0x7F >> 2 =
        // 0x1F, so 0x03; then (0x03 << 6) | (0xA9 & 0x3F) gives 0xC0 | 0x29 = 0xE9, which maps to
        // byte 0xE9.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            auto c = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) fail(path, "text is not valid UTF-8");
            cp = (cp << 6) | (c & 0x3F);
        }
        char byte = 0;
        if (!codePointToCp1252(cp, byte)) fail(path, "a character has no Windows-1252 form");
        out += byte;
        i += static_cast<size_t>(length);
    }
    return out;
}

// Names the JSON type for error messages; all three number kinds read as "a number", and any type
// not in the map reads as "a value".
std::string describe(const json& j) {
    static const std::map<json::value_t, const char*> kNames{{json::value_t::null, "null"},
                                                             {json::value_t::object, "an object"},
                                                             {json::value_t::array, "an array"},
                                                             {json::value_t::string, "a string"},
                                                             {json::value_t::boolean, "a boolean"},
                                                             {json::value_t::number_integer, "a number"},
                                                             {json::value_t::number_unsigned, "a number"},
                                                             {json::value_t::number_float, "a number"}};
    auto it = kNames.find(j.type());
    return it == kNames.end() ? "a value" : it->second;
}

// What the readers need besides the JSON: the source folder for file references.
struct Context {
    fs::path sourceDir;                         // canonical
    std::vector<std::string>* notes = nullptr;  // what the packer changed, for its output
    ScriptFiles* scriptFiles = nullptr;         // scripts read from files, by JSON path

    // A file of the source folder; references that leave it are refused.
    fs::path resolve(const std::string& relative, const std::string& path) const {
        // Empty and absolute references are refused first. The join with sourceDir is then
        // normalised by weakly_canonical, which resolves ".." and existing links. Every component
        // of sourceDir must prefix the result, and at least one component must follow it. For
        // example, with sourceDir /src, "img/a.png" gives /src/img/a.png and is accepted, while
        // "../x" gives /x and is refused.
        fs::path rel(relative);
        if (relative.empty() || rel.is_absolute())
            fail(path, "\"" + relative + "\" is not a path inside the source folder");
        std::error_code ec;
        fs::path full = fs::weakly_canonical(sourceDir / rel, ec);
        auto [dirEnd, fullEnd] = std::mismatch(sourceDir.begin(), sourceDir.end(), full.begin(), full.end());
        if (ec || dirEnd != sourceDir.end() || fullEnd == full.end())
            fail(path, "\"" + relative + "\" is not a path inside the source folder");
        return full;
    }

    std::string readFile(const std::string& relative, const std::string& path) const {
        // Checks the type and size before reading, so an oversized file is never loaded. If
        // file_size fails, the error_code overload returns the largest uintmax_t value and the
        // file counts as too large.
        fs::path file = resolve(relative, path);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) fail(path, "\"" + relative + "\" is not a file");
        if (fs::file_size(file, ec) > kMaxSourceFileBytes) fail(path, "\"" + relative + "\" is too large");
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading to the end sets both eof and fail, so only a failure without eof counts as a
        // read error.
        if (!in && !in.eof()) fail(path, "cannot read \"" + relative + "\"");
        return bytes;
    }
};

// Accepts only JSON integers (1.0 is refused), reads them as long long, then range-checks them;
// for example, 3000000000 is out of range.
void readValue(const Context&, const json& j, const std::string& path, int& out) {
    if (!j.is_number_integer()) fail(path, "expected an integer, found " + describe(j));
    auto value = j.get<long long>();
    if (value < INT32_MIN || value > INT32_MAX) fail(path, "the number is out of range");
    out = static_cast<int>(value);
}

// Only true or false; 0 and 1 are refused.
void readValue(const Context&, const json& j, const std::string& path, bool& out) {
    if (!j.is_boolean()) fail(path, "expected true or false, found " + describe(j));
    out = j.get<bool>();
}

// Integers and floats are both accepted.
void readValue(const Context&, const json& j, const std::string& path, double& out) {
    if (!j.is_number()) fail(path, "expected a number, found " + describe(j));
    out = j.get<double>();
}

// Every string is converted to Windows-1252 here, so names, texts and file references all leave
// the readers in the game's encoding.
void readValue(const Context&, const json& j, const std::string& path, std::string& out) {
    if (!j.is_string()) fail(path, "expected a string, found " + describe(j));
    out = toCp1252(j.get<std::string>(), path);
}

// The vector is replaced by as many default elements as the array has, and each is then read with
// a path such as "rooms[0]". An empty array therefore clears a default list; for example,
// "actions": [] removes the four built-in actions.
template <class T>
void readValue(const Context& ctx, const json& j, const std::string& path, std::vector<T>& out) {
    if (!j.is_array()) fail(path, "expected an array, found " + describe(j));
    out.assign(j.size(), T{});
    for (size_t i = 0; i < j.size(); ++i) readValue(ctx, j[i], path + "[" + std::to_string(i) + "]", out[i]);
}

// At most N elements are read. Slots past the given count keep their current values. For example,
// flags: [false] changes only flags[0] and leaves {false, false, true, false, false, false,
// false}.
template <class T, size_t N>
void readValue(const Context& ctx, const json& j, const std::string& path, std::array<T, N>& out) {
    if (!j.is_array() || j.size() > N)
        fail(path, "expected an array of at most " + std::to_string(N) + " values, found " + describe(j));
    for (size_t i = 0; i < j.size(); ++i) readValue(ctx, j[i], path + "[" + std::to_string(i) + "]", out[i]);
}

// Script lines: an array of lines, or {"file": "scripts/x.txt"} inside the source folder.
struct Script {
    ScriptLines& lines;
};

// Splits on '\n' and drops one trailing '\r' per line, so CRLF files read like LF files.
// "a\r\nb\n" gives {"a", "b"}, "a\n\nb" keeps the blank middle line, and an empty text gives no
// lines.
ScriptLines splitLines(const std::string& text) {
    ScriptLines lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Reads the keys of one JSON object and refuses keys it does not know, so a typing
// error in a source does not go unnoticed.
class ObjectReader {
public:
    // Non-objects are refused at once. The reader keeps references to ctx and j, so it must not
    // outlive them.
    ObjectReader(const Context& ctx, const json& j, std::string path) : ctx_(ctx), j_(j), path_(std::move(path)) {
        if (!j.is_object()) fail(path_, "expected an object, found " + describe(j));
    }
    // Call after the last key was read.
    void finish() const {
        // Any key not passed to get, required, script or markKnown fails with its own path. A key
        // read after finish() would therefore still be reported as unknown.
        for (const auto& [key, value] : j_.items())
            if (!known_.count(key)) fail(childPath(key.c_str()), "unknown key");
    }
    // For keys read by another reader, as readGame does with "media".
    void markKnown(const char* key) { known_.insert(key); }

    template <class T>
    void get(const char* key, T& out) {
        // The key is marked known even when absent. An absent key leaves out unchanged, so the
        // struct's defaults stand.
        known_.insert(key);
        if (j_.contains(key)) readValue(ctx_, j_[key], childPath(key), out);
    }
    void required(const char* key, std::string& out) {
        // Only strings can be required; the check is for presence, and get then checks the type.
        if (!j_.contains(key)) fail(path_, std::string("\"") + key + "\" is missing");
        get(key, out);
    }
    // Two forms are read. An object must hold exactly one key, "file", whose bytes are converted
    // from UTF-8 and split into lines. The JSON path of that script, for example
    // "rooms[0].script", is recorded against the file name for checkGameSource. Any other value is
    // read as an array of lines.
    void script(const char* key, ScriptLines& out) {
        known_.insert(key);
        if (!j_.contains(key)) return;
        const json& value = j_[key];
        std::string path = childPath(key);
        if (value.is_object()) {
            ObjectReader file(ctx_, value, path);
            std::string name;
            file.required("file", name);
            file.finish();
            out = splitLines(toCp1252(ctx_.readFile(name, path + ".file"), path + ".file"));
            if (ctx_.scriptFiles) (*ctx_.scriptFiles)[path] = name;
            return;
        }
        readValue(ctx_, value, path, out);
    }
    const Context& context() const { return ctx_; }
    // The root reader has an empty path, so its keys read "rooms" rather than ".rooms"; "rooms[1]"
    // with "script" gives "rooms[1].script".
    std::string childPath(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

private:
    const Context& ctx_;
    const json& j_;
    std::string path_;
    // Keys asked for so far, including absent ones, for finish().
    std::set<std::string> known_;
};

// The TrueType file and size a font is rendered from: a file of the source folder, or
// an installed font named by its absolute path (DejaVu Sans when none is given).
void readFontSource(ObjectReader& o, Font& f) {
    o.get("file", f.file);
    o.get("size", f.size);
    // A relative file is resolved against the source folder and stored as a full path. An absolute
    // file is used as given, and an empty one keeps the builder's default font.
    if (!f.file.empty() && !fs::path(f.file).is_absolute())
        f.file = o.context().resolve(f.file, o.childPath("file")).string();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Font& f) {
    ObjectReader o(ctx, j, path);
    // A game font needs a name; size, fadeMs and file are optional.
    o.required("name", f.name);
    o.get("fadeMs", f.fadeMs);
    readFontSource(o, f);
    o.finish();
}

// A separate type that selects a reader taking only "file" and "size", so the built-in font's name
// and fadeMs cannot be set from the source, and those keys are refused as unknown.
struct BuiltinFont {
    Font& font;
};

void readValue(const Context& ctx, const json& j, const std::string& path, BuiltinFont& b) {
    ObjectReader o(ctx, j, path);
    readFontSource(o, b.font);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Action& a) {
    ObjectReader o(ctx, j, path);
    o.required("key", a.key);
    o.required("label", a.label);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, BoolVar& b) {
    ObjectReader o(ctx, j, path);
    o.required("name", b.name);
    o.get("value", b.value);
    o.finish();
}

// Every header key is optional and named like its field; absent keys keep the GameBuilder
// defaults.
void readValue(const Context& ctx, const json& j, const std::string& path, Header& h) {
    ObjectReader o(ctx, j, path);
    o.get("version", h.version);
    o.get("resolution", h.resolution);
    o.get("fonts", h.fonts);
    o.get("overlayShown", h.overlayShown);
    o.get("overlayImage", h.overlayImage);
    o.get("startScript", h.startScript);
    o.get("mainScript", h.mainScript);
    o.get("interfaceRoom", h.interfaceRoom);
    o.get("fadeKind", h.fadeKind);
    o.get("flags", h.flags);
    o.get("actionLineOffset", h.actionLineOffset);
    o.get("menuRoomEnabled", h.menuRoomEnabled);
    o.get("menuRoom", h.menuRoom);
    o.get("taskbarHeight", h.taskbarHeight);
    o.get("taskbarRoom", h.taskbarRoom);
    o.get("taskbarMode", h.taskbarMode);
    o.get("taskbarHide", h.taskbarHide);
    o.get("actionStyle", h.actionStyle);
    o.get("wheelEnabled", h.wheelEnabled);
    o.get("menuRoomFadeMs", h.menuRoomFadeMs);
    o.get("textSceneFadeMs", h.textSceneFadeMs);
    o.get("interfaceTransparency", h.interfaceTransparency);
    o.get("tgaColorKey", h.tgaColorKey);
    o.get("menuColorA", h.menuColorA);
    o.get("menuColorB", h.menuColorB);
    o.get("menuColorC", h.menuColorC);
    o.get("offTextColor", h.offTextColor);
    o.get("infoTextColor", h.infoTextColor);
    o.get("sceneAreaStyle", h.sceneAreaStyle);
    o.get("sceneBorderStyle", h.sceneBorderStyle);
    o.get("sceneBorderColor", h.sceneBorderColor);
    o.get("sceneRowColor", h.sceneRowColor);
    o.get("sceneSelectedColor", h.sceneSelectedColor);
    o.get("sceneTextColor", h.sceneTextColor);
    o.get("itemStyle", h.itemStyle);
    o.get("musicDucking", h.musicDucking);
    o.get("coinEnabled", h.coinEnabled);
    o.get("coinOnRightClick", h.coinOnRightClick);
    o.get("coinRoom", h.coinRoom);
    o.get("coinFadeTime", h.coinFadeTime);
    o.get("coinHotspotV", h.coinHotspotV);
    o.get("coinHotspotH", h.coinHotspotH);
    o.get("useConnective", h.useConnective);
    o.get("giveConnective", h.giveConnective);
    o.get("idleActionText", h.idleActionText);
    o.get("booleans", h.booleans);
    o.get("actions", h.actions);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Cursor& c) {
    ObjectReader o(ctx, j, path);
    o.get("images", c.images);
    o.get("value", c.value);
    o.get("delay", c.delay);
    o.get("hotspotX", c.hotspotX);
    o.get("hotspotY", c.hotspotY);
    // The image limit is checked after reading and before finish, so an over-long list fails even
    // if other keys are also wrong.
    if (c.images.size() > 25) fail(path, "a cursor has at most 25 images");
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Frame& f) {
    ObjectReader o(ctx, j, path);
    o.get("image", f.image);
    o.get("image2", f.image2);
    o.get("script", f.script);
    o.get("imageX", f.imageX);
    o.get("imageY", f.imageY);
    o.get("image2X", f.image2X);
    o.get("image2Y", f.image2Y);
    o.finish();
}

// Fails with the list's own path, for example "rooms[0].objects: at most 200 entries".
template <class T>
void checkAtMost(const std::vector<T>& list, size_t limit, const std::string& path) {
    if (list.size() > limit) fail(path, "at most " + std::to_string(limit) + " entries");
}

void readValue(const Context& ctx, const json& j, const std::string& path, State& s) {
    ObjectReader o(ctx, j, path);
    o.get("frames", s.frames);
    o.get("delay", s.delay);
    // The same limit of 30 frames applies to object states and character states.
    checkAtMost(s.frames, 30, o.childPath("frames"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, ObjectDef& d) {
    ObjectReader o(ctx, j, path);
    o.required("name", d.name);
    o.get("width", d.width);
    o.get("height", d.height);
    o.get("additive", d.additive);
    o.get("states", d.states);
    checkAtMost(d.states, 10, o.childPath("states"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, ItemFrame& f) {
    ObjectReader o(ctx, j, path);
    o.get("image", f.image);
    o.get("script", f.script);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, ItemState& s) {
    ObjectReader o(ctx, j, path);
    o.get("frames", s.frames);
    o.get("delay", s.delay);
    checkAtMost(s.frames, 25, o.childPath("frames"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, ItemDef& d) {
    ObjectReader o(ctx, j, path);
    o.required("name", d.name);
    o.get("states", d.states);
    o.script("script", d.script);
    // The limit is checked after the script, so a script file is read even when the state count
    // fails.
    checkAtMost(d.states, 10, o.childPath("states"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, CharacterState& s) {
    ObjectReader o(ctx, j, path);
    o.get("mirrorAxisX", s.mirrorAxisX);
    o.get("mirrorAxisY", s.mirrorAxisY);
    o.get("anchorX", s.anchorX);
    o.get("anchorY", s.anchorY);
    o.get("frames", s.frames);
    o.get("delay", s.delay);
    checkAtMost(s.frames, 30, o.childPath("frames"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, CharacterDef& d) {
    ObjectReader o(ctx, j, path);
    o.required("name", d.name);
    o.get("textColor", d.textColor);
    o.get("walkSpeed", d.walkSpeed);
    o.get("noZoom", d.noZoom);
    o.get("ownLeftImages", d.ownLeftImages);
    o.get("keepImages", d.keepImages);
    o.get("notSolid", d.notSolid);
    o.get("walkSound", d.walkSound);
    o.get("extraNames", d.extraNames);
    o.get("font", d.font);
    o.get("scale", d.scale);
    o.get("states", d.states);
    // Checks 20 extra names and 36 states, after both lists are read.
    checkAtMost(d.extraNames, 20, o.childPath("extraNames"));
    checkAtMost(d.states, 36, o.childPath("states"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Character& c) {
    ObjectReader o(ctx, j, path);
    // A placed character needs its name, the name of its definition and its room; position,
    // direction and visibility are optional.
    o.required("name", c.name);
    o.required("definition", c.definition);
    o.required("room", c.room);
    o.get("x", c.x);
    o.get("y", c.y);
    o.get("direction", c.direction);
    o.get("visible", c.visible);
    o.script("script", c.script);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, FxShape& s) {
    ObjectReader o(ctx, j, path);
    o.get("active", s.active);
    o.get("centreMirror", s.centreMirror);
    o.get("kind", s.kind);
    o.get("name", s.name);
    o.get("layer", s.layer);
    o.get("shiftX", s.shiftX);
    o.get("shiftY", s.shiftY);
    o.get("strength", s.strength);
    o.get("points", s.points);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, PlacedObject& p) {
    ObjectReader o(ctx, j, path);
    o.required("name", p.name);
    o.required("object", p.object);
    o.get("x", p.x);
    o.get("y", p.y);
    o.get("state", p.state);
    o.get("depthClass", p.depthClass);
    o.get("layer", p.layer);
    o.script("script", p.script);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, CellScript& c) {
    ObjectReader o(ctx, j, path);
    o.get("x", c.x);
    o.get("y", c.y);
    o.script("script", c.script);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Room& r) {
    ObjectReader o(ctx, j, path);
    o.required("name", r.name);
    o.get("width", r.width);
    o.get("height", r.height);
    o.get("scrollX", r.scrollX);
    o.get("scrollY", r.scrollY);
    o.get("zoomTopRow", r.zoomTopRow);
    o.get("zoomBottomRow", r.zoomBottomRow);
    o.get("zoomStep", r.zoomStep);
    o.get("background", r.background);
    o.get("parallax", r.parallax);
    o.get("fineWalkmap", r.fineWalkmap);
    // Missing shapes keep the defaults of their position.
    std::vector<FxShape> shapes;
    // The shapes are read into a separate list and copied after the limit of 3 is checked.
    o.get("fxShapes", shapes);
    checkAtMost(shapes, 3, o.childPath("fxShapes"));
    r.fxShapes = shapes;
    o.get("inventoryShown", r.inventoryShown);
    o.get("inventoryX", r.inventoryX);
    o.get("inventoryY", r.inventoryY);
    o.get("inventoryColumns", r.inventoryColumns);
    o.get("inventoryRows", r.inventoryRows);
    o.get("inventoryColumnSpacing", r.inventoryColumnSpacing);
    o.get("inventoryRowSpacing", r.inventoryRowSpacing);
    o.get("walkmap", r.walkmap);
    o.get("objects", r.objects);
    o.script("script", r.script);
    o.get("cellScripts", r.cellScripts);
    // At most 200 placed objects per room.
    checkAtMost(r.objects, 200, o.childPath("objects"));
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Cutscene& c) {
    ObjectReader o(ctx, j, path);
    o.required("name", c.name);
    o.script("script", c.script);
    o.finish();
}

void readValue(const Context& ctx, const json& j, const std::string& path, Language& l) {
    ObjectReader o(ctx, j, path);
    o.get("name", l.name);
    // Up to nine text lists, in the order the Language comment gives; lists not given stay empty.
    o.get("lists", l.lists);
    o.finish();
}

// One media entry: the pool name the game uses and a file of the source folder.
struct MediaFile {
    std::string name;
    std::string file;
};

void readValue(const Context& ctx, const json& j, const std::string& path, MediaFile& m) {
    ObjectReader o(ctx, j, path);
    o.required("name", m.name);
    o.required("file", m.file);
    o.finish();
}

// The runtime draws no PNG: the picture goes into the archive in a format it draws.
void addConvertedPng(const Context& ctx, GameBuilder& game, const MediaFile& source, const std::string& png,
                     const std::string& path) {
    // Uses the header's tgaColorKey as the colour key, which is why readGame reads "header" before
    // "media".
    auto converted = convertPng(png, static_cast<uint32_t>(game.header.tgaColorKey));
    if (auto* error = std::get_if<std::string>(&converted)) fail(path, "\"" + source.file + "\": " + *error);
    ConvertedPicture& picture = std::get<ConvertedPicture>(converted);
    // Opacity data, when the conversion produced some, goes into the image archive as NAME.pna
    // next to the picture.
    if (!picture.opacity.empty())
        game.archiveFiles[Archive::gfx][source.name + ".pna"] = std::move(picture.opacity);
    game.addMedia(Archive::gfx, source.name, picture.extension, std::move(picture.bytes));
    if (ctx.notes) ctx.notes->push_back(path + ": \"" + source.file + "\": " + picture.note);
}

// Reads four kinds of media into their archives; nothing here fills the fonts archive.
void readMedia(ObjectReader& media, GameBuilder& game) {
    static constexpr std::pair<const char*, Archive> kKinds[] = {
        {"images", Archive::gfx}, {"sounds", Archive::sfx}, {"music", Archive::music}, {"movies", Archive::movie}};
    for (const auto& [key, archive] : kKinds) {
        std::vector<MediaFile> files;
        media.get(key, files);
        for (size_t i = 0; i < files.size(); ++i) {
            std::string path = media.childPath(key) + "[" + std::to_string(i) + "].file";
            std::string bytes = media.context().readFile(files[i].file, path);
            std::string extension = fs::path(files[i].file).extension().string();
            // Refuses names with no extension, or with only a dot: "x" gives "" and "x." gives
            // ".".
            if (extension.size() < 2) fail(path, "the file name needs an extension");
            // Lower-cases the extension, so "Door.PNG" is converted like "door.png" and
            // "knock.WAV" is stored as "wav".
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (archive == Archive::gfx && extension == ".png") {
                addConvertedPng(media.context(), game, files[i], bytes, path);
                continue;
            }
            // Other files are stored byte for byte, with the extension minus its dot.
            game.addMedia(archive, files[i].name, extension.substr(1), std::move(bytes));
        }
    }
}

// The order of the reads matters: the header comes before the media, because PNG conversion needs
// its colour key.
GameBuilder readGame(const Context& ctx, const json& j) {
    GameBuilder game;
    ObjectReader o(ctx, j, "");
    o.get("name", game.name);
    o.get("password", game.password);
    o.get("header", game.header);
    std::vector<Cursor> cursors;
    o.get("cursors", cursors);
    // Up to 10 cursors are copied to the front of the fixed array, and the remaining cursors keep
    // their defaults.
    checkAtMost(cursors, 10, "cursors");
    std::copy(cursors.begin(), cursors.end(), game.cursors.begin());
    o.get("items", game.items);
    o.get("objects", game.objects);
    o.get("characterDefs", game.characterDefs);
    o.get("characters", game.characters);
    o.get("rooms", game.rooms);
    o.get("cutscenes", game.cutscenes);
    o.get("languages", game.languages);
    BuiltinFont builtin{game.builtinFont};
    o.get("builtinFont", builtin);
    // "media" is read by its own reader; marking it here keeps the root finish() from refusing it.
    // A media value that is not an object fails in that reader's constructor.
    o.markKnown("media");
    if (j.contains("media")) {
        ObjectReader media(ctx, j["media"], "media");
        readMedia(media, game);
        media.finish();
    }
    o.finish();
    return game;
}

constexpr const char* kUsage =
    "Usage: tessaly-pack SOURCE_DIR OUT_GAME_DIR\n"
    "Builds a game folder (data/game.dat, the media archives and the files the runtime\n"
    "checks for) from SOURCE_DIR/game.json and the script and media files it names.\n"
    "\n"
    "  --help    show this text\n"
    "\n"
    "Exit codes: 0 done, 1 bad source or write failure, 2 bad command line.\n";

}  // namespace

// "line L, column C" (both from 1) of the character at a byte offset of the text.
std::string placeOf(const std::string& text, size_t offset) {
    int line = 1, column = 1;
    for (size_t i = 0; i < std::min(offset, text.size()); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::variant<GameBuilder, std::string> loadGameSource(const fs::path& sourceDir, std::vector<std::string>* notes,
                                                      ScriptFiles* scriptFiles) {
    std::error_code ec;
    // The folder must exist. Its canonical form becomes Context::sourceDir, which resolve()
    // compares by component.
    fs::path dir = fs::canonical(sourceDir, ec);
    if (ec || !fs::is_directory(dir)) return sourceDir.string() + ": not a folder";
    fs::path description = dir / kDescription;
    std::ifstream in(description, std::ios::binary);
    if (!in) return description.string() + ": cannot open the file";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser's byte is the 1-based position of the character it stopped at.
        return std::string(kDescription) + ": " + placeOf(text, e.byte > 0 ? e.byte - 1 : 0) + ": not valid JSON";
    }
    try {
        GameBuilder game = readGame(Context{dir, notes, scriptFiles}, j);
        // Structural problems that the readers cannot see are reported with the same "game.json: "
        // prefix.
        if (auto error = game.validate()) return std::string(kDescription) + ": " + *error;
        return game;
    } catch (const SourceError& e) {
        return std::string(e.what());
    }
}

int runPack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A help flag anywhere wins, even alongside other arguments.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        out << kUsage;
        return 0;
    }
    // Exactly two positional arguments; anything else exits with 2.
    if (args.size() != 2) {
        err << "tessaly-pack: expected SOURCE_DIR and OUT_GAME_DIR\n" << kUsage;
        return 2;
    }
    std::vector<std::string> notes;
    ScriptFiles scriptFiles;
    // Notes and script file paths are filled while loading and used below.
    auto loaded = loadGameSource(args[0], &notes, &scriptFiles);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        err << "tessaly-pack: " << *error << "\n";
        return 1;
    }
    for (const std::string& note : notes) out << "tessaly-pack: " << note << "\n";
    const GameBuilder& game = std::get<GameBuilder>(loaded);
    // Findings are printed in full, errors to err and the rest to out, before any error count is
    // made.
    const std::vector<Diagnostic> findings = checkGameSource(game, scriptFiles);
    for (const Diagnostic& d : findings) {
        // Names in game.json read as the packer's other errors: "game.json: PATH: message".
        const bool jsonPlace = d.line == 0 && d.severity == Severity::error;
        (d.severity == Severity::error ? err : out)
            << "tessaly-pack: " << cp1252ToUtf8(jsonPlace ? d.file + ": " + d.message : d.text()) << "\n";
    }
    // Any error stops the run before writeGameFolder, so an existing output folder is left
    // untouched.
    if (const size_t errors = errorCount(findings)) {
        err << "tessaly-pack: " << errors << (errors == 1 ? " error" : " errors") << "; nothing was written\n";
        return 1;
    }
    if (auto error = game.writeGameFolder(args[1])) {
        err << "tessaly-pack: " << *error << "\n";
        return 1;
    }
    // The summary counts rooms and scripts, in singular or plural.
    const int scripts = scriptCount(game);
    out << "tessaly-pack: wrote " << args[1] << " (" << game.rooms.size() << (game.rooms.size() == 1 ? " room, " : " rooms, ")
        << scripts << (scripts == 1 ? " script)\n" : " scripts)\n");
    return 0;
}

}  // namespace tessaly
