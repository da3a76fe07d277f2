/*
 * Builds one JSON snapshot of the engine's state and can write it to a file. stateToJson sets the
 * top-level fields and then calls helpers that each add their own keys to the same object;
 * effects, particles and transition fill one key each. Engine text goes through utf8 before it
 * enters the JSON. Tables keyed by name keep the first entry of each name, and lists skip entries
 * with an empty name or handle. writeStateDump serializes the snapshot and reports a failed write
 * as a message.
 */
#include "app/state_dump.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/sounds.h"
#include "platform/audio.h"
#include "platform/flash.h"
#include "world/text.h"

namespace tessaly {

namespace {

using nlohmann::json;

// Engine strings are code page 1252; nlohmann's dump throws on bytes that are not valid UTF-8, so
// every string is converted here first.
std::string utf8(const std::string& text) { return cp1252ToUtf8(text); }

json rgb(const Rgb& c) { return json::array({c.r, c.g, c.b}); }

// An index the room table rejects gives an empty name rather than an error.
std::string roomName(const Engine& engine, int index) {
    return engine.rooms.valid(index) ? utf8(engine.rooms[index].name) : std::string();
}

// Five inventories as lists of item names, and their counts.
template <class Items, class Counts>
void addInventories(json& out, const char* itemsKey, const char* countsKey, const Items& items, const Counts& counts) {
    json names = json::array(), numbers = json::array();
    // Inventories are numbered 1 to 5, so items and counts must accept index 5; position k of both
    // arrays belongs to inventory k+1.
    for (int i = 1; i <= 5; ++i) {
        json list = json::array();
        for (const std::string& item : items[i]) list.push_back(utf8(item));
        names.push_back(std::move(list));
        numbers.push_back(counts[i]);
    }
    out[itemsKey] = std::move(names);
    out[countsKey] = std::move(numbers);
}

json character(const Rroomchar& c) {
    // Only tint elements 1 to 3 are written. Speech text shows only while speechTicks is at least
    // 1, so the text of a finished line reads as empty.
    json out = {
        {"name", utf8(c.name)},
        {"room", utf8(c.roomName)},
        {"x", c.x},
        {"y", c.y},
        {"direction", c.direction},
        {"animState", c.animState},
        {"goalX", c.goalX},
        {"goalY", c.goalY},
        {"visible", c.visible},
        {"scalePercent", c.scalePercent},
        {"perspectiveScale", c.perspectiveScale},
        {"tint", json::array({c.tint[1], c.tint[2], c.tint[3]})},
        {"speech", c.speechTicks >= 1 ? utf8(c.speechText) : std::string()},
    };
    addInventories(out, "inventories", "inventoryCounts", c.inventoryItems, c.inventoryCounts);
    return out;
}

json roomObject(const Rroomobj& o) {
    return {{"name", utf8(o.name)}, {"state", o.state}, {"x", o.x}, {"y", o.y}, {"light", rgb(o.light)}};
}

json room(const Rroom& r) {
    json objects = json::array();
    for (const Rroomobj& o : r.objects) objects.push_back(roomObject(o));
    return {{"scrollX", r.scrollX},
            {"scrollY", r.scrollY},
            {"scrollTargetX", r.scrollTargetX},
            {"scrollTargetY", r.scrollTargetY},
            {"light", rgb(r.light)},
            {"objects", std::move(objects)}};
}

void addWorld(json& out, const Engine& engine) {
    json characters = json::array();
    // Characters with an empty name are unused slots and are left out.
    for (const Rroomchar& c : engine.characters)
        if (!c.name.empty()) characters.push_back(character(c));
    out["characters"] = std::move(characters);

    json rooms = json::object();
    for (const Rroom& r : engine.rooms)
        if (!r.name.empty() && !rooms.contains(utf8(r.name))) rooms[utf8(r.name)] = room(r);
    out["rooms"] = std::move(rooms);

    json items = json::object();
    for (const RItem& item : engine.items)
        if (!item.name.empty() && !items.contains(utf8(item.name))) items[utf8(item.name)] = {{"state", item.state}};
    out["items"] = std::move(items);
}

// Number slots hold numbers, or strings once their flag is set; the first slot of a
// name is the one scripts see.
void addVariables(json& out, const Engine& engine) {
    json numbers = json::object(), strings = json::object(), booleans = json::object();
    // A name already present in either numbers or strings is skipped, so the first slot of a name
    // wins even if a later slot carries a different flag.
    for (const Rgameint& v : engine.numbers) {
        std::string name = utf8(v.name);
        if (name.empty() || numbers.contains(name) || strings.contains(name)) continue;
        // The flag decides the kind: string slots give their text, number slots give both the
        // integer and the float value.
        if (v.flag)
            strings[name] = utf8(v.text);
        else
            numbers[name] = {{"value", v.value}, {"float", v.floatValue}};
    }
    for (const RGamebool& b : engine.booleans)
        if (!b.name.empty() && !booleans.contains(utf8(b.name))) booleans[utf8(b.name)] = b.value;
    out["numbers"] = std::move(numbers);
    out["strings"] = std::move(strings);
    out["booleans"] = std::move(booleans);
}

void addTexts(json& out, const Engine& engine) {
    json texts = json::array();
    // Text slots run from 1 to size() inclusive. A slot is listed when it has text or is visible,
    // so a visible empty line still appears.
    for (int slot = 1; slot <= engine.textLines.size(); ++slot) {
        const RTextline& t = engine.textLines[slot];
        if (t.text.empty() && !t.visible) continue;
        texts.push_back({{"slot", slot},
                         {"text", utf8(t.text)},
                         {"x", t.x},
                         {"y", t.y},
                         {"visible", t.visible},
                         {"font", t.font}});
    }
    out["texts"] = std::move(texts);
    const OffSpeech& off = engine.text.offSpeech;
    // Position is always written, but the text only while offSpeechTicks is at least 1.
    out["offSpeech"] = {{"text", engine.schedule.offSpeechTicks >= 1 ? utf8(off.text) : std::string()},
                        {"x", off.x},
                        {"y", off.y}};
}

// The rows of the running scene that have been decided (every level), shown or hidden;
// a row offered now carries its text.
json textSceneChoices(const Engine& engine) {
    const Rtextmode& t = engine.textmode;
    json choices = json::array();
    const int scene = engine.scripts.find(t.sceneName);
    // Gives an empty list when no text scene runs or its scene name is not found among the
    // scripts.
    if (!t.active || scene < 1) return choices;
    // Walks all 9 levels of 9 rows. A state above 1 (for example 255, a reset row) is undecided
    // and skipped; 0 is listed as hidden and 1 as shown.
    for (int level = 1; level <= 9; ++level)
        for (int row = 1; row <= 9; ++row) {
            const uint8_t state = t.rowState(scene, level, row);
            if (state > 1) continue;
            std::string text;
            // Text is looked up only on the current level. Each choice text starts with its row
            // digit: "3Hello" on row 3 gives "Hello". If several texts match, the last one wins.
            for (int i = 1; level == t.level && i <= std::min(t.choiceCount, t.choiceTexts.size()); ++i)
                if (t.choiceTexts[i].size() > 0 && t.choiceTexts[i][0] == char('0' + row)) text = t.choiceTexts[i].substr(1);
            choices.push_back({{"level", level}, {"row", row}, {"text", utf8(text)}, {"shown", state == 1}});
        }
    return choices;
}

// The keyboard side: the menu, the developer console and the text-entry prompt.
void addInterface(json& out, const Engine& engine) {
    out["menuOpen"] = engine.sim.menuOpen;
    out["frozen"] = engine.sim.processFrozen;
    out["consoleOpen"] = engine.konsole.visible;
    const Entertextstuff& prompt = engine.textEntry;
    // Variable name and typed text are filled only while the prompt is active and points at a
    // valid number slot; otherwise both are empty.
    const bool typed = prompt.active && engine.numbers.valid(prompt.variableSlot);
    out["textEntry"] = {{"active", prompt.active},
                        {"variable", typed ? utf8(engine.numbers[prompt.variableSlot].name) : std::string()},
                        {"text", typed ? utf8(engine.numbers[prompt.variableSlot].text) : std::string()},
                        {"caret", prompt.caret}};
}

// The rooms over the scene, the cursor and the language.
void addOverlays(json& out, const Engine& engine) {
    const OverlayRoomState& sub = engine.schedule.subRoom;
    // The sub-room reads empty when closed, even if its room index is still set.
    out["subRoom"] = sub.open ? roomName(engine, sub.room) : std::string();
    out["coinOpen"] = engine.schedule.coin.open;
    out["overlayRoom"] = roomName(engine, engine.overlayRoom);
    out["cursor"] = engine.mouse.currentCursor;
    out["language"] = engine.script.currentLanguage;
}

void addScenes(json& out, const Engine& engine) {
    // Only functions with a name are listed, each with its run count.
    out["cutscene"] = {{"active", engine.cutmode.active}, {"name", utf8(engine.cutmode.name)}};
    out["textScene"] = {{"active", engine.textmode.active},
                        {"level", engine.textmode.level},
                        {"choices", textSceneChoices(engine)}};
    json functions = json::array();
    for (const Rfunction& f : engine.functions)
        if (!f.name.empty()) functions.push_back({{"name", utf8(f.name)}, {"runCount", f.runCount}});
    out["functions"] = std::move(functions);
}

// The playback rate the service was given (it follows the game's step rate).
double channelFrequency(const Engine& engine, uint32_t handle) {
    const AudioService* audio = engine.services.audio;
    // Reads 0.0 when there is no audio service or the handle is 0.
    return audio && handle ? audio->frequency(static_cast<AudioHandle>(handle)) : 0.0;
}

// Channels are numbered across the tables: effects 1-10, voices 11-15, loops 16-20,
// music A stream and module 21-22, B 23-24, walk sounds 100 + character number.
json soundChannel(const Engine& engine, int number, const char* table, int slot, const SoundChannel& c) {
    // Pan is always written as 0.
    return {{"channel", number},          {"table", table},     {"slot", slot},
            {"sound", utf8(c.name)},      {"volume", c.volume}, {"pan", 0},
            {"loop", c.loop},             {"playing", channelPlaying(engine, c)},
            {"frequency", channelFrequency(engine, c.handle)}};
}

// The Flash movie: its name, the root frame shown (1-based) of how many, and whether
// the timeline still moves on; empty name and zeros when none plays.
json flashState(const Engine& engine) {
    // The Flash service is used only while the engine's flashPlaying flag is set; otherwise name,
    // frame and frames read empty or 0.
    const FlashService* flash = engine.audio.flashPlaying ? engine.services.flash : nullptr;
    return {{"name", flash ? utf8(engine.audio.flashName) : std::string()},
            {"frame", flash ? flash->frame() : 0},
            {"frames", flash ? flash->frameCount() : 0},
            {"playing", flash && flash->playing()}};
}

void addAudio(json& out, const Engine& engine) {
    const AudioState& a = engine.audio;
    json channels = json::array();
    // The slot counter advances for every entry, including unused ones, so channel numbers stay
    // fixed: the third voices entry is channel 13 even when the first two are silent. Only entries
    // with a handle are written.
    auto add = [&](int first, const char* table, const auto& list) {
        int slot = 0;
        for (const SoundChannel& c : list) {
            ++slot;
            if (c.handle) channels.push_back(soundChannel(engine, first + slot - 1, table, slot, c));
        }
    };
    add(1, "effects", a.cache);
    add(11, "voices", a.voices);
    add(16, "loops", a.loops);
    for (int side = 1; side <= 2; ++side) {
        const MusicSide& m = a.music[side];
        // Side 1 gives channels 21 (stream) and 22 (module); side 2 gives 23 and 24.
        const int number = 19 + 2 * side;
        if (m.stream.handle) channels.push_back(soundChannel(engine, number, "music", side, m.stream));
        if (m.module.handle) channels.push_back(soundChannel(engine, number + 1, "music", side, m.module));
    }
    // Walk sounds use the character's walkSoundChannel directly as the audio handle. They are
    // numbered 100 plus the character number and always report volume 100 and looping.
    for (int i = 1; i <= engine.characters.size(); ++i) {
        const Rroomchar& c = engine.characters[i];
        if (!c.walkSoundChannel) continue;
        const AudioService* audio = engine.services.audio;
        channels.push_back({{"channel", 100 + i},
                            {"table", "walk"},
                            {"slot", i},
                            {"sound", utf8(c.walkSound)},
                            {"volume", 100},
                            {"pan", 0},
                            {"loop", true},
                            {"playing", audio && audio->playing(static_cast<AudioHandle>(c.walkSoundChannel))},
                            {"frequency", channelFrequency(engine, static_cast<uint32_t>(c.walkSoundChannel))}});
    }
    out["audio"] = {{"music", utf8(a.currentMusic)},
                    {"musicVolume", a.musicVolume / 10},
                    {"reverb", a.eaxEnabled ? a.reverbName : std::string("off")},
                    {"channels", std::move(channels)},
                    {"video", engine.sim.videoTicksLeft > 0 ? utf8(a.videoName) : std::string()},
                    {"flash", flashState(engine)}};
}

// Each running effect with its current level; effects that fade keep their entry until
// they have faded out.
json effects(const Engine& engine) {
    const EffectsState& e = engine.effects;
    json out = json::array();
    auto add = [&](const char* kind, double level) { out.push_back({{"kind", kind}, {"level", level}}); };
    // Lightning slots are numbered from 1 but stored from 0; an active one always reports level
    // 255.
    for (int slot = 1; slot <= kLightningSlots; ++slot)
        if (e.lightning[size_t(slot - 1)].active) out.push_back({{"kind", "lightning"}, {"slot", slot}, {"level", 255}});
    const std::pair<const char*, const FadingOverlay*> fading[] = {
        {"fog", &e.fog}, {"noise", &e.noise}, {"colornoise", &e.colourNoise}};
    // A fading overlay stays listed after it is switched off until its current level reaches 0.
    for (const auto& [kind, overlay] : fading)
        if (overlay->on || overlay->current > 0) add(kind, overlay->current);
    if (e.scanlines.on) add("scanlines", e.scanlines.level);
    if (e.monitor.on) add("monitor", e.monitor.level);
    if (e.super8.on) add("super8", e.super8.flicker);
    // Slow motion stays listed until its current value returns to 255.
    if (e.slowMotion.on || e.slowMotion.current != 255) add("slowmotion", e.slowMotion.current);
    if (e.flip) add("flip", 1);
    if (e.mirror) add("mirror", 1);
    if (e.pixelate.on) add("pixelate", e.pixelate.level);
    static constexpr const char* kBlooms[] = {"bloom", "darkbloom", "whoosh", "hell", "art"};
    // Bloom types 1 to 5 pick a name from kBlooms; any other type is left out even when the bloom
    // is on.
    if ((e.bloom.on || e.bloom.amount > 0) && e.bloom.type >= 1 && e.bloom.type <= 5)
        add(kBlooms[e.bloom.type - 1], e.bloom.amount);
    if (e.heat.on || e.heat.ticksLeft > 0) add("heat", e.heat.ticksLeft);
    if (e.motionBlur.on) add("motionblur", e.motionBlur.strength);
    if (!e.drugged.settled) add("drugged", e.drugged.amount);
    // Zoom stays listed until its current value returns to 100.
    if (e.zoom.on || e.zoom.current != 100) add("zoom", e.zoom.current);
    if (e.underwater.on) add("underwater", e.underwater.phase);
    if (engine.render.classicDark) add("classicdark", 1);
    if (e.whiteFlash.on || e.whiteFlash.level > 0) add("whiteflash", e.whiteFlash.level);
    return out;
}

json particles(const Engine& engine) {
    const ParticleState& p = engine.particles;
    int alive = 0;
    // Counts only live particles, not the size of the pool.
    for (const Particle& particle : p.particles) alive += particle.alive ? 1 : 0;
    return {{"count", alive},
            {"running", p.running},
            {"object", engine.objects.valid(p.objectIndex) ? utf8(engine.objects[p.objectIndex].name) : std::string()},
            {"speed", p.speed},
            {"amount", 151 - p.spawnInterval},
            {"direction", p.direction},
            {"rotation", p.rotation},
            {"variation", p.variation},
            {"view", p.view},
            {"wind", json::array({p.windX, p.windY})}};
}

// The running screen change; progress runs from 0 to 0.5 while the old room goes and
// on to 1 while the new one comes.
json transition(const Engine& engine) {
    const std::string& state = engine.screenState;
    // An empty screen is part of a change only while the next room is on its way.
    const bool changing = state == "fadeout" || state == "fadein" ||
                          (state == "leer" && (!engine.sim.pendingRoomCommand.empty() || engine.sim.roomLoadCountdown > 0));
    // When no change runs, the key holds JSON null.
    if (!changing) return nullptr;
    const double level = std::clamp(engine.schedule.fadeLevel, 0, 255) / 255.0;
    // The level is clamped to 0-255 before scaling. For example, fadeLevel 51 gives a level of
    // 0.2, so progress is 0.4 during fadeout and 0.6 during fadein; an empty screen gives 0.5.
    const double progress = state == "fadeout" ? (1 - level) / 2 : state == "fadein" ? 0.5 + level / 2 : 0.5;
    return {{"kind", engine.fadeKind}, {"state", utf8(state)}, {"level", engine.schedule.fadeLevel},
            {"progress", progress}};
}

// The hover target's code, the action line of the last frame and the item in hand.
void addPointer(json& out, const Engine& engine) {
    out["hoverTarget"] = utf8(engine.schedule.interaction.hoverTarget);
    out["actionText"] = utf8(engine.script.actionText);
    const int held = engine.pointer.heldItem;
    // With no valid held item index, the item reads empty.
    out["itemInHand"] = engine.items.valid(held) ? utf8(engine.items[held].name) : std::string();
}

}  // namespace

// The helpers below add keys to this object in turn, so a key set by a later helper replaces an
// earlier one of the same name.
json stateToJson(const Engine& engine) {
    json out = {
        {"step", engine.sim.stepCount},
        {"screenState", utf8(engine.screenState)},
        {"currentRoom", roomName(engine, engine.currentRoom)},
        {"fadeLevel", engine.schedule.fadeLevel},
        {"fadeKind", engine.fadeKind},
        {"focusChar", utf8(engine.focusChar)},
        {"waits",
         {{"queue", engine.script.queueWait},
          {"main", engine.script.mainWait},
          {"loop1", engine.script.loop1Wait},
          {"loop2", engine.script.loop2Wait}}},
        {"currentAction", utf8(engine.script.currentAction)},
        {"language", engine.script.currentLanguage},
    };
    addPointer(out, engine);
    addWorld(out, engine);
    addVariables(out, engine);
    addInventories(out, "globalInventories", "globalInventoryCounts", engine.inventoryItems, engine.inventoryCounts);
    addTexts(out, engine);
    addScenes(out, engine);
    addAudio(out, engine);
    addInterface(out, engine);
    addOverlays(out, engine);
    out["effects"] = effects(engine);
    out["particles"] = particles(engine);
    // Effects, particles and transition each occupy a single key of their own.
    out["transition"] = transition(engine);
    return out;
}

std::optional<std::string> writeStateDump(const Engine& engine, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Nothing is written if the file failed to open. The dump uses two-space indentation and ends
    // with a newline.
    if (out) out << stateToJson(engine).dump(2) << '\n';
    out.flush();
    // Reports failure when opening, writing or flushing failed, with the text for the current
    // errno.
    if (!out) return file.string() + ": the state dump cannot be written (" + std::strerror(errno) + ")";
    return std::nullopt;
}

}  // namespace tessaly
