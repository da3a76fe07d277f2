// Commands that put words on the screen: speech of characters and of the off-screen
// narrator, text outputs, the info line, the text-entry prompt, text scenes, and the
// choice of language. They set fields only; fades, countdowns, re-substitution and
// drawing happen in the process step and the renderer.
#include <algorithm>
#include <cmath>

#include "script/commands/character_args.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/translate.h"
#include "script/voice.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Font numbers above 99 are always refused.
constexpr int kMaxGameFont = 99;
// A speed of 9999 pixels per step makes any glide shorter than that take a single step in
// setGlideSpeed.
constexpr double kNoGlide = 9999.0;
// Pixels a step of the movetext speed levels 0..9.
constexpr std::array<double, 10> kMoveSpeeds = {9999, 25, 21, 18, 15, 13, 9, 6, 3, 1};

bool isDontWait(const std::string& field) { return equalsNoCase(field, "dontwait"); }
// An empty field or "-1" keeps the current value.
bool isKeep(const std::string& field) { return field.empty() || field == "-1"; }

int lowByte(int value) { return value & 0xFF; }
// Red is the low byte, then green, then blue. (255, 128, 0) packs to 33023. Each part is masked,
// so 256 becomes 0.
int rgbOf(int red, int green, int blue) { return lowByte(red) | lowByte(green) << 8 | lowByte(blue) << 16; }
int rgbFields(Engine& engine, const Command& command, int first) {
    return rgbOf(evaluateInt(engine, command.field(first)), evaluateInt(engine, command.field(first + 1)),
                 evaluateInt(engine, command.field(first + 2)));
}

// --- Speech ----------------------------------------------------------------------------

// Starts a speaker's voice after stopping the one it may still be speaking (its channel
// may be the one reused). Returns the voice's length in seconds, or a negative value
// when there is no voice: the speech is then timed by its text.
double startVoice(Engine& engine, int& speakerChannel, const std::string& voiceName) {
    // The previous voice is stopped first because its channel may be reused. The recorded channel
    // is cleared in case no new voice starts.
    stopVoiceChannel(engine, speakerChannel);
    speakerChannel = 0;
    const double seconds = playSpeechVoice(engine, voiceName);
    // The channel is recorded only when a voice actually plays.
    if (seconds >= 0) speakerChannel = lastVoiceChannel(engine);
    return seconds;
}

// Steps a speech stays on screen.
int speechDuration(const Engine& engine, const std::string& text, int font, double voiceSeconds) {
    const int fade = engine.text.font(font).fadeTicks;
    // At 50 steps a second, a 2.4 s voice with a fade of 10 lasts 120+20+15 = 155 steps. Without a
    // voice, 30 characters at text speed 3 give 90+20+50 = 160.
    if (voiceSeconds >= 0) return int(roundHalfEven(voiceSeconds * 50)) + 2 * fade + 15;
    return int(text.size()) * engine.textSpeed + 2 * fade + 50;
}

// The source waits for the speech when it keeps its own counter (main script, loops,
// functions) or a scene runs, unless either voice field says "dontwait".
void speechWait(Engine& engine, const Command& command, int voiceField, int ticks) {
    // The check covers the voice field and the field after it.
    if (isDontWait(command.field(voiceField)) || isDontWait(command.field(voiceField + 1))) return;
    const RunningSource& r = engine.script.running;
    const bool ownCounter = r.runningMain || r.runningLoop1 || r.runningLoop2 || r.runningFunction;
    // A source without its own counter waits only while a cut scene or text scene is active.
    if (!ownCounter && !engine.cutmode.active && !engine.textmode.active) return;
    setSourceWait(engine, ticks);
}

int speechFontOf(const Engine& engine, const Rroomchar& c) {
    // A font override wins. Otherwise the character definition's font is used, and an invalid
    // definition or a font of 0 both give font 1.
    if (c.fontOverride != -1) return c.fontOverride;
    const int font = engine.characterDefs.valid(c.characterIndex) ? engine.characterDefs[c.characterIndex].font : 0;
    return font == 0 ? 1 : font;
}

void cmdSpeech(Engine& engine, const Command& command) {
    if (engine.cutmode.skipping) return;
    // An index below 1 means no such character, and the command does nothing.
    const int index = characterArgument(engine, command.field(1));
    if (index < 1) return;
    Rroomchar& c = engine.characters[index];
    // The text is translated first and then substituted.
    c.speechText = substitute(engine, translate(engine, command.field(2), TextKind::speech));
    c.speechFont = speechFontOf(engine, c);
    const double voice =
        startVoice(engine, c.voiceChannel, toLower(translate(engine, command.field(3), TextKind::voiceSpeech)));
    c.speechTicks = speechDuration(engine, c.speechText, c.speechFont, voice);
    c.speechFade = 0;
    speechWait(engine, command, 3, c.speechTicks);
}

// The walk cell size of the shown room: positions of the narrator are given in cells.
double shownCellSize(const Engine& engine) {
    // Without a valid current room, the engine-wide cell size is used.
    if (engine.rooms.valid(engine.currentRoom)) return roomCellSize(engine, engine.rooms[engine.currentRoom]);
    return engine.cellSize;
}

void cellArgument(Engine& engine, const std::string& field, int& position, double cell) {
    // Before the field is evaluated, lastValue holds the current position in cells, truncated, or
    // 0 when the cell size is not positive. With a cell of 20 and a position of 130, lastValue is
    // 6. A field of "8" then puts the narrator at 160.
    engine.script.lastValue = cell > 0 ? double(truncToward(position / cell)) : 0.0;
    position = int(roundHalfEven(evaluateInt(engine, field) * cell));
}

void cmdOffSpeech(Engine& engine, const Command& command) {
    if (engine.cutmode.skipping) return;
    OffSpeech& off = engine.text.offSpeech;
    const double cell = shownCellSize(engine);
    cellArgument(engine, command.field(1), off.x, cell);
    cellArgument(engine, command.field(2), off.y, cell);
    off.text = substitute(engine, translate(engine, command.field(3), TextKind::offSpeech));
    // The narrator always speaks in the default font.
    off.font = engine.text.defaultFont;
    const double voice =
        startVoice(engine, off.channel, toLower(translate(engine, command.field(4), TextKind::voiceOffSpeech)));
    off.voiced = voice >= 0;
    // The narrator's countdown lives in the schedule, not in the OffSpeech record.
    engine.schedule.offSpeechTicks = speechDuration(engine, off.text, off.font, voice);
    off.fade = 0;
    speechWait(engine, command, 4, engine.schedule.offSpeechTicks);
}

// --- Text settings ---------------------------------------------------------------------

void cmdSetFont(Engine& engine, const Command& command) {
    const int font = toInt(command.field(1));
    // The font must lie in 1..min(fontCount, 99). Otherwise nothing changes.
    if (font < 1 || font > std::min(engine.fontCount, kMaxGameFont)) return;
    const int index = engine.characters.find(toLower(command.field(2)));
    // A second field that names no character, including an empty one, sets the default font
    // instead.
    if (index >= 1)
        engine.characters[index].fontOverride = font;
    else
        engine.text.defaultFont = font;
}

void cmdTextSpeed(Engine& engine, const Command& command) {
    const std::string speed = toLower(command.field(1));
    // These are steps per character used by speechDuration: 2 for "fast", 4 for "slow", 3 for
    // anything else.
    engine.textSpeed = speed == "fast" ? 2 : speed == "slow" ? 4 : 3;
}

void cmdTextEnabled(Engine& engine, const Command& command) {
    engine.textEnabled = toLower(command.field(1)) == "true";
}

void cmdShowInfo(Engine& engine, const Command& command) {
    const std::string atCursor = toLower(command.field(2));
    // The first character flags whether the info line follows the cursor. showinfo("Door", true)
    // stores "1Door".
    engine.schedule.interaction.infoText = (atCursor == "true" || atCursor == "1" ? "1" : "0") +
                                           substitute(engine, translate(engine, command.field(1), TextKind::showInfo));
}

void cmdInfoTextColor(Engine& engine, const Command& command) {
    // lastValue is reset to 0 before the three colour fields are evaluated.
    engine.script.lastValue = 0;
    engine.header.infoTextColor = rgbFields(engine, command, 1);
}

void cmdOffTextColor(Engine& engine, const Command& command) {
    engine.script.lastValue = 0;
    engine.header.offTextColor = rgbFields(engine, command, 1);
}

// --- Languages -------------------------------------------------------------------------

void cmdSetLanguage(Engine& engine, const Command& command) {
    const std::string name = toLower(substitute(engine, command.arguments));
    // "origin" selects language 0 without calling switchInterfaceLanguage.
    if (name == "origin") {
        engine.script.currentLanguage = 0;
        return;
    }
    // Languages 1..min(languageCount, size) are searched and the first match is switched to. An
    // unknown name changes nothing.
    for (int i = 1; i <= std::min(engine.languageCount, engine.languages.size()); ++i) {
        if (toLower(engine.languages[i].name) != name) continue;
        switchInterfaceLanguage(engine, i);
        return;
    }
}

// --- Text outputs ----------------------------------------------------------------------

// The text line a slot field names, grown on first use; null outside 1..1000.
RTextline* slotLine(Engine& engine, int slot) {
    // Lines grow only up to the slot asked for. Slots beyond capacity are refused.
    if (slot < 1 || slot > engine.textLines.capacity()) return nullptr;
    engine.textLines.ensureSize(slot);
    return &engine.textLines[slot];
}

RTextline* slotArgument(Engine& engine, const Command& command) {
    return slotLine(engine, evaluateInt(engine, command.field(1)));
}

void showLine(RTextline& line) {
    line.visible = true;
    line.hidden = false;
    line.fadeCounter = 0;
    // Showing restarts the fade from zero, so the line fades in.
    line.fadeAlpha = 0;
}

void cmdTextOut(Engine& engine, const Command& command) {
    const int slot = evaluateInt(engine, command.field(1));
    const std::string text = translate(engine, command.field(2), TextKind::textOut);
    const std::string fontField = command.field(5);
    // A font field that is empty, "-1" or "0" keeps the line's font.
    const bool newFont = !isKeep(fontField) && fontField != "0";
    const int font = newFont ? evaluateInt(engine, fontField) : 0;
    // A bad font rejects the whole command before the slot is touched.
    if (newFont && (font < 1 || font > kMaxGameFont)) return;
    RTextline* line = slotLine(engine, slot);
    if (!line) return;
    if (!isKeep(text)) {
        // The raw text is kept beside the substituted one so it can be substituted again later.
        // trackTextRefresh registers the slot for that.
        line->sourceText = text;
        line->text = substitute(engine, text);
        trackTextRefresh(engine.text, slot, *line);
    }
    if (const std::string x = command.field(3); !isKeep(x)) {
        line->x = float(evaluateInt(engine, x));
        // The target is set to the new position, so no glide distance is left.
        line->targetX = int(roundHalfEven(line->x));
    }
    if (const std::string y = command.field(4); !isKeep(y)) {
        line->y = float(evaluateInt(engine, y));
        line->targetY = int(roundHalfEven(line->y));
    }
    if (newFont) line->font = font;
    // A font that is not loaded falls back to font 1.
    if (!engine.text.font(line->font).loaded()) line->font = 1;
    // Fields 6 to 8 set the colour only when field 6 is given.
    if (!isKeep(command.field(6))) line->color = rgbFields(engine, command, 6);
    // Empty raw text hides the line. A line already visible keeps its fade, and only a newly shown
    // line restarts it.
    if (line->sourceText.empty())
        line->visible = false;
    else if (!line->visible)
        showLine(*line);
}

void cmdTextAlign(Engine& engine, const Command& command) {
    RTextline* line = slotArgument(engine, command);
    if (!line) return;
    const std::string align = toLower(command.field(2));
    // "center" gives 1, "right" gives 2, and anything else gives 0.
    line->align = align == "center" ? 1 : align == "right" ? 2 : 0;
}

void cmdBindText(Engine& engine, const Command& command) {
    RTextline* line = slotArgument(engine, command);
    if (!line) return;
    const std::string target = toLower(command.field(2));
    line->bindKind = target == "menu"      ? kBindMenu
                     : target == "any"     ? kBindAny
                     : target == "taskbar" ? kBindTaskbar
                                           : kBindRoom;
    // Any target other than menu, any and taskbar is taken as a room name and stored. For the
    // other kinds the stored name is cleared.
    line->bindTarget = line->bindKind == kBindRoom ? target : std::string();
}

void cmdTextHide(Engine& engine, const Command& command) {
    if (RTextline* line = slotArgument(engine, command)) line->hidden = true;
}

void cmdHideAllText(Engine& engine, const Command&) {
    // Only the hidden flag is set. Text and visibility stay, so showalltext can bring the lines
    // back.
    for (RTextline& line : engine.textLines) line.hidden = true;
}

void cmdShowAllText(Engine& engine, const Command&) {
    // Only lines with raw text are shown again.
    for (RTextline& line : engine.textLines)
        if (!line.sourceText.empty()) showLine(line);
}

// Speed of a glide and the steps it takes: "500ms" for a duration, else a level 0..9.
int setGlideSpeed(Engine& engine, RTextline& line, const std::string& speed, double longer) {
    const bool skipping = engine.cutmode.skipping;
    if (speed.size() >= 2 && equalsNoCase(speed.substr(speed.size() - 2), "ms")) {
        // While skipping, the duration is 0, which gives kNoGlide.
        line.moveDuration = skipping ? 0 : toInt(speed.substr(0, speed.size() - 2));
        // The speed spreads the longer axis over duration/20 steps. 200 px over "1000ms" is 50
        // steps of 4 px, and 51 steps are returned.
        line.moveSpeed = line.moveDuration < 1 ? kNoGlide : longer / (line.moveDuration / 20.0);
        return line.moveDuration / 20 + 1;
    }
    const int level = toInt(speed);
    // Levels outside 0..9, or skipping, give no glide. Level 4 is 15 px, so 200 px takes 13+1 = 14
    // steps.
    const double pixels = skipping || level < 0 || level > 9 ? kNoGlide : kMoveSpeeds[size_t(level)];
    line.moveSpeed = pixels;
    return int(roundHalfEven(longer) / (long long)pixels) + 1;
}

void cmdMoveText(Engine& engine, const Command& command) {
    // The slot field is substituted and read as a plain number, not evaluated.
    RTextline* line = slotLine(engine, toInt(toLower(substitute(engine, command.field(1)))));
    if (!line) return;
    ScriptState& s = engine.script;
    // lastValue holds the current target while each coordinate is evaluated.
    s.lastValue = line->targetX;
    const int targetX = evaluateInt(engine, command.field(2));
    s.lastValue = line->targetY;
    const int targetY = evaluateInt(engine, command.field(3));
    line->targetX = targetX;
    line->targetY = targetY;
    const double dx = std::fabs(targetX - double(line->x)), dy = std::fabs(targetY - double(line->y));
    const bool alongY = dy > dx;
    const double longer = alongY ? dy : dx;
    const double ratio = longer > 0 ? (alongY ? dx : dy) / longer : 0.0;  // no distance: already there
    // The longer axis moves at full speed and the other at the ratio. Going from (0,0) to
    // (300,100) gives X factor 1 and Y factor 1/3.
    line->moveFactorX = alongY ? ratio : 1.0;
    line->moveFactorY = alongY ? 1.0 : ratio;
    const int ticks = setGlideSpeed(engine, *line, substitute(engine, command.field(4)), longer);
    // The source waits only when field 5 says "wait" and no skip is under way.
    if (toLower(command.field(5)) == "wait" && !engine.cutmode.skipping) setSourceWait(engine, ticks);
}

// --- Text entry ----------------------------------------------------------------------

// "-1" keeps the value, an empty field gives the default, anything else is evaluated.
int entryField(Engine& engine, const std::string& field, int current, int fallback) {
    if (field == "-1") return current;
    if (field.empty()) return fallback;
    return evaluateInt(engine, field);
}

void cmdEnterText(Engine& engine, const Command& command) {
    if (engine.cutmode.skipping) return;
    std::string prompt = command.field(1);
    // A prompt without "[" is wrapped whole, so all of it names the variable.
    if (prompt.find('[') == std::string::npos) prompt = "[" + prompt + "]";
    const size_t open = prompt.find('[');
    // Without a closing "]" the rest of the field is the name.
    const size_t close = prompt.find(']', open + 1);
    // In "Name: [player]", the bracket is at index 6 and the variable is "player".
    const std::string name = prompt.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    // The variable is found or created. A slot below 1 ends the command.
    const int slot = numberSlotOrNew(engine, name);
    if (slot < 1) return;
    Rgameint& variable = engine.numbers[slot];
    Entertextstuff& entry = engine.textEntry;
    // The old text is saved before the variable is cleared and flagged, so typing starts from
    // empty.
    entry.oldValue = variable.text;
    variable.text.clear();
    variable.flag = true;
    entry.prompt = prompt;
    entry.typedStart = int(open);
    entry.variableSlot = slot;
    // "-1" keeps the previous entry. An empty field centres the entry about 100 px left of the
    // middle, 300 on an 800-wide game.
    entry.x = entryField(engine, command.field(2), entry.x, engine.gameWidth / 2 - 100);
    entry.y = entryField(engine, command.field(3), entry.y, engine.gameHeight / 2 - 100);
    entry.font = entryField(engine, command.field(4), entry.font, engine.text.defaultFont);
    entry.maxLength = entryField(engine, command.field(5), entry.maxLength, 20);
    // An empty field 6 uses the off-text colour.
    entry.color = command.field(6).empty() ? engine.header.offTextColor : rgbFields(engine, command, 6);
    entry.shownText = substitute(engine, prompt);
    entry.caret = 0;
    engine.textEntry.active = true;
}

// --- Text scenes -----------------------------------------------------------------------

// An area value: empty, 0 and negative results store 0 (the default of the drawing).
int areaField(Engine& engine, const std::string& field, int current) {
    // lastValue holds the current value while the field is evaluated. An empty field or a negative
    // result stores 0, so "-5" gives 0.
    engine.script.lastValue = current;
    if (field.empty()) return 0;
    return std::max(evaluateInt(engine, field), 0);
}

void cmdTextScene(Engine& engine, const Command& command) {
    Rtextmode& t = engine.textmode;
    // A text scene already running makes the command do nothing.
    if (t.active) return;
    const std::string name = substitute(engine, toLower(command.field(1)));
    // Only a name found among the scripts starts a scene.
    if (engine.scripts.find(name) < 1) return;
    t.sceneName = name;
    t.areaX = areaField(engine, command.field(2), t.areaX);
    t.areaY = areaField(engine, command.field(3), t.areaY);
    t.areaWidth = areaField(engine, command.field(4), t.areaWidth);
    // Every new scene starts at level 1, state 1, fading in, with no choices and none selected.
    t.level = 1;
    t.machineState = 1;
    t.ready = false;
    t.active = true;
    t.opening = true;
    t.ending = false;
    t.fadeCounter = 0;
    t.choiceCount = 0;
    t.selectedChoice = -1;
}

void cmdTextSceneStyle(Engine& engine, const Command& command) {
    const std::string style = toLower(substitute(engine, command.arguments));
    // Strings other than useitem and usetext leave the style unchanged.
    if (style == "useitem") engine.header.itemStyle = true;
    if (style == "usetext") engine.header.itemStyle = false;
}

void setRow(Engine& engine, const Command& command, uint8_t state) {
    std::string name = toLower(substitute(engine, command.field(1)));
    // "self" refers to the scene now running.
    if (name == "self") name = engine.textmode.sceneName;
    const int scene = engine.scripts.find(name);
    const int level = toInt(command.field(2)), row = toInt(command.field(3));
    // Level and row must each be 1..9, and the scene must exist.
    if (scene < 1 || level < 1 || level > 9 || row < 1 || row > 9) return;
    engine.textmode.setRowState(scene, level, row, state);
}

void cmdActivate(Engine& engine, const Command& command) { setRow(engine, command, 1); }
void cmdDeactivate(Engine& engine, const Command& command) { setRow(engine, command, 0); }

// The argument is read as a plain number, not evaluated.
void cmdGotoLevel(Engine& engine, const Command& command) { engine.textmode.level = toInt(command.arguments); }

void cmdEndScene(Engine& engine, const Command&) {
    Rtextmode& t = engine.textmode;
    // While a fade is counting, only ending is set and active stays true. Otherwise the scene is
    // switched off at once.
    if (t.fadeCounter != 0)
        t.ending = true;
    else
        t.active = false;
}

constexpr CommandRow kRows[] = {
    {"speech", cmdSpeech},
    {"offspeech", cmdOffSpeech},
    {"setfont", cmdSetFont},
    {"textspeed", cmdTextSpeed},
    {"textenabled", cmdTextEnabled},
    {"showinfo", cmdShowInfo},
    {"infotextcolor", cmdInfoTextColor},
    {"offtextcolor", cmdOffTextColor},
    {"setlanguage", cmdSetLanguage},
    {"textout", cmdTextOut},
    {"textalign", cmdTextAlign},
    {"bindtext", cmdBindText},
    {"texthide", cmdTextHide},
    {"hidealltext", cmdHideAllText},
    {"showalltext", cmdShowAllText},
    {"movetext", cmdMoveText},
    {"entertext", cmdEnterText},
    {"textscene", cmdTextScene, {"textscenestyle"}},
    {"textscenestyle", cmdTextSceneStyle},
    {"activate", cmdActivate},
    {"deactivate", cmdDeactivate},
    {"gotolevel", cmdGotoLevel},
    {"endscene", cmdEndScene},
};
static_assert(validRows(kRows));

}  // namespace

// The span views the namespace-scope table, so it stays valid for the whole run.
std::span<const CommandRow> textCommands() { return kRows; }

}  // namespace tessaly
