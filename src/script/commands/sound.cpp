// Sound, music, reverb, video and Flash commands. They choose channels and set volumes,
// flags and targets; the process step cross-fades the music, re-pitches the channels
// and ducks the music under voices, and the scheduler ends a video when its time is up.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "data/media.h"
#include "data/sounds.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/flash.h"
#include "platform/video.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "world/lookup.h"
#include "world/text.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

// The field is substituted first and then lowercased, so every name compared below is lowercase.
std::string nameArgument(Engine& engine, const std::string& field) { return toLower(substitute(engine, field)); }

bool skipping(const Engine& engine) { return engine.cutmode.skipping; }

// A volume field: 100 when empty.
int volumeField(Engine& engine, const std::string& field) { return field.empty() ? 100 : evaluateInt(engine, field); }

// Each line written here starts with kEngineMark, which sets engine messages apart in the console.
void logLine(Engine& engine, const std::string& text) { consoleLog(engine, std::string(1, kEngineMark) + text); }

// --- Sound effects and loops ---------------------------------------------------------

void cmdPlaySound(Engine& engine, const Command& command) {
    // While a cut scene is being skipped, no effect is started at all.
    if (skipping(engine)) return;
    const std::string name = nameArgument(engine, command.field(1));
    Array1<SoundChannel, 10>& cache = engine.audio.cache;
    auto cached = std::find_if(cache.begin(), cache.end(), [&](const SoundChannel& c) { return c.name == name; });
    SoundChannel* channel = nullptr;
    if (!name.empty() && cached != cache.end()) {
        // Rotating [begin, cached+1) moves the hit to the front and shifts only the entries before
        // it back by one, so A B C D with C found becomes C A B D, and D stays in place.
        std::rotate(cache.begin(), cached, cached + 1);  // to the front, the others move back
        channel = &cache[1];
    } else {
        // Anything not cached, including an empty name, is loaded into the effect slot.
        channel = loadSound(engine, name, kEffectSlot);
    }
    // A failed load gives no channel or an empty handle. The command then ends silently.
    if (!channel || !channel->handle) return;
    setChannelVolume(engine, *channel, volumeField(engine, command.field(2)));
    playChannel(engine, *channel);
}

void cmdStopSound(Engine& engine, const Command&) {
    if (!skipping(engine)) stopEffects(engine);
}

// Unlike playsound, this command does not check skipping, so a loop can start during a skipped
// scene.
void cmdLoopSound(Engine& engine, const Command& command) {
    const std::string name = nameArgument(engine, command.field(1));
    // A loop already held under the same name is left playing, so repeating loopsound does not
    // restart it. Empty slot names never match.
    for (const SoundChannel& slot : engine.audio.loops)
        if (!slot.name.empty() && slot.name == name) return;
    // Opening into a slot stops and frees the sound it played before.
    SoundChannel* channel = loadSound(engine, name, kLoopSlot);
    // When the load fails, the command ends and nothing plays.
    if (!channel || !channel->handle) return;
    setChannelVolume(engine, *channel, volumeField(engine, command.field(2)));
    setChannelLoop(engine, *channel, true);
    playChannel(engine, *channel);
}

void cmdLoopStop(Engine& engine, const Command& command) {
    // The whole argument text is only lowercased, not substituted. Every loop slot holding that
    // name is released.
    const std::string name = toLower(command.arguments);
    for (SoundChannel& slot : engine.audio.loops)
        if (!slot.name.empty() && slot.name == name) releaseChannel(engine, slot, true);
}

// --- Music ---------------------------------------------------------------------------

constexpr std::array<std::string_view, 6> kStreamExtensions = {"wav", "mp3", "mp2", "mp1", "ogg", "flac"};

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A side holds either a stream or a module, so both of its channels are released.
void freeSide(Engine& engine, MusicSide& side) {
    releaseChannel(engine, side.stream, true);
    releaseChannel(engine, side.module, true);
}

void startStream(Engine& engine, SoundChannel& channel, const fs::path& file) {
    openStreamOn(engine, channel, file, engine.audio.eaxEnabled);
    if (!channel.handle) return;
    // The stream starts at volume 0 and looped. Raising it is left to the music fade, not to this
    // call.
    setChannelVolume(engine, channel, 0);
    setChannelLoop(engine, channel, true);
    playChannel(engine, channel);
}

void startModule(Engine& engine, SoundChannel& channel, const fs::path& file, const Command& command) {
    // Field 2 is either "true" (surround) or a start order. Field 3 can also ask for surround.
    const std::string second = toLower(command.field(2));
    const bool surround = second == "true" || toLower(command.field(3)) == "true";
    openModuleOn(engine, channel, file, surround, engine.audio.eaxEnabled);
    if (!channel.handle) return;
    setChannelVolume(engine, channel, 0);
    // An empty field 2 or "true" starts at order 0. For playmusic(theme, 3, true), surround is on
    // and the module starts at order 3.
    const int order = second.empty() || second == "true" ? 0 : evaluateInt(engine, command.field(2));
    engine.services.audio->setModulePosition(channel.handle, order, 0);
    engine.services.audio->play(channel.handle, false);
}

void cmdPlayMusic(Engine& engine, const Command& command) {
    AudioState& a = engine.audio;
    // While skipping, the whole line is kept to run after the skip. A later playmusic replaces an
    // earlier one.
    if (skipping(engine)) {
        engine.cutmode.afterSkipMusic = std::string(command.line);
        return;
    }
    const std::string name = nameArgument(engine, command.field(1));
    // Asking for the music already current does nothing, so it is not restarted.
    if (name == a.currentMusic) return;
    // The new music goes to the side the balance target points away from, and the target then
    // swings toward it. Target -1000 gives side 1 and a new target of 1000; the next call takes
    // side 2 and sets -1000.
    const int sideIndex = a.musicBalanceTarget == -1000 ? 1 : 2;
    MusicSide& side = a.music[sideIndex];
    freeSide(engine, side);
    a.musicBalanceTarget = sideIndex == 1 ? 1000 : -1000;
    // The new side's applied percent restarts from 0.
    a.appliedPercent[sideIndex] = 0;
    // currentMusic is set before the file checks. If a check fails, the target has still moved, so
    // the old music fades toward a silent side.
    a.currentMusic = name;

    std::string extension = mediaExtension(engine, MediaPool::music, name);
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    const bool stream = oneOf(kStreamExtensions, extension);
    if (!stream && !isModuleExtension(extension)) return;  // the old music fades out
    // The file must resolve inside the temporary folder, be a regular file and still lie inside
    // that folder. Otherwise the new side stays empty.
    const std::optional<fs::path> file = resolveInside(engine.paths.tempDir, name + "." + extension);
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec) || !isInside(engine.paths.tempDir, *file)) return;
    SoundChannel& channel = stream ? side.stream : side.module;
    channel.name = name;
    if (stream)
        startStream(engine, channel, *file);
    else
        startModule(engine, channel, *file, command);
}

void cmdStopMusic(Engine& engine, const Command&) {
    AudioState& a = engine.audio;
    a.currentMusic.clear();
    engine.cutmode.afterSkipMusic.clear();
    // While skipping, both sides are freed at once, with no fade.
    if (skipping(engine)) {
        freeSide(engine, a.music[1]);
        freeSide(engine, a.music[2]);
        return;
    }
    const int silent = a.musicBalanceTarget == 1000 ? 2 : 1;  // the side not targeted
    freeSide(engine, a.music[silent]);
    // The target moves to the freed, empty side, so the music still playing fades out.
    a.musicBalanceTarget = silent == 1 ? 1000 : -1000;
}

void cmdMusicVolume(Engine& engine, const Command& command) {
    const int value = evaluateInt(engine, command.field(1));
    // Input 0..100 is stored ten times larger, so 55 becomes 550. Values outside 0..100 are
    // ignored.
    if (value >= 0 && value <= 100) engine.audio.musicVolume = value * 10;
}

void cmdSpeechVolume(Engine& engine, const Command& command) {
    const int value = evaluateInt(engine, command.field(1));
    // Speech volume is stored as given, 0..100. Values outside that range are ignored.
    if (value >= 0 && value <= 100) engine.audio.speechVolume = value;
}

// Balance units per step for the levels 1..15.
constexpr std::array<int, 15> kFadeLevels = {1, 2, 3, 4, 5, 6, 7, 8, 10, 15, 20, 25, 40, 100, 200};

void cmdFadeSpeed(Engine& engine, const Command& command) {
    const std::string text = trim(substitute(engine, command.arguments));
    // With an "ms" suffix the step is 2000, the full balance span from -1000 to 1000, divided by
    // the number of 20 ms steps. "400ms" gives 20 steps of 100. "30ms" gives 2000/1.5, rounded to
    // 1333.
    if (text.size() >= 2 && equalsNoCase(std::string_view(text).substr(text.size() - 2), "ms")) {
        const int milliseconds = toInt(trimView(std::string_view(text).substr(0, text.size() - 2)));
        engine.audio.musicFadeStep =
            milliseconds < 1 ? 2000 : static_cast<int>(roundHalfEven(2000.0 / (milliseconds / 20.0)));
        return;
    }
    // A level outside the table leaves the step as it was.
    const int level = evaluateInt(engine, text);
    // A level picks from kFadeLevels. Level 14 gives 100 units per step.
    if (level >= 1 && level <= 15) engine.audio.musicFadeStep = kFadeLevels[static_cast<size_t>(level - 1)];
}

// --- Reverb --------------------------------------------------------------------------

// The standard environment numbers 1..25, in order.
constexpr std::array<std::string_view, 25> kEnvironments = {
    "paddedcell", "room",          "bathroom",   "livingroom",    "stoneroom", "auditorium", "concerthall",
    "cave",       "arena",         "hangar",     "carpetedhallway", "hallway", "stonecorridor", "alley",
    "forest",     "city",          "mountains",  "quarry",        "plain",     "parkinglot", "sewerpipe",
    "underwater", "drugged",       "dizzy",      "psychotic"};

void cmdSetEax(Engine& engine, const Command& command) {
    AudioState& a = engine.audio;
    // Without EAX support, the command changes nothing.
    if (!a.eaxAvailable) return;
    const std::string name = nameArgument(engine, command.field(1));
    AudioService* audio = engine.services.audio;
    // "none" and "off" turn EAX off and set reverb 0.
    if (name == "none" || name == "off") {
        a.eaxEnabled = false;
        a.reverbName = "off";
        if (audio) audio->setReverb(0);
        return;
    }
    // Any other name turns EAX on, even an unknown one. An unknown name then leaves reverbName and
    // the reverb as they were.
    a.eaxEnabled = true;
    const auto found = std::find(kEnvironments.begin(), kEnvironments.end(), name);
    if (found == kEnvironments.end()) return;
    a.reverbName = name;
    // Numbers start at 1, so "cave", the eighth entry, sets reverb 8.
    if (audio) audio->setReverb(static_cast<int>(found - kEnvironments.begin()) + 1);
}

// --- Video and Flash -----------------------------------------------------------------

struct Placement {
    int x, y, width, height;
};

// Four plain numbers from field `first` on, or the whole game when that field is empty.
Placement placementFields(const Engine& engine, const Command& command, int first) {
    // Only the first of the four fields is checked for being empty.
    if (command.field(first).empty()) return {0, 0, engine.gameWidth, engine.gameHeight};
    return {toInt(command.field(first)), toInt(command.field(first + 1)), toInt(command.field(first + 2)),
            toInt(command.field(first + 3))};
}

// The movie's file in the temporary folder, extracted from movie.dat; nullopt when the
// name is not in the movie pool or nothing could be extracted.
std::optional<fs::path> movieFile(Engine& engine, const std::string& name) {
    const std::string extension = mediaExtension(engine, MediaPool::movies, name);
    // An empty extension means the name is not in the movie pool. The extension is appended as
    // given.
    if (extension.empty()) return std::nullopt;
    const std::string fileName = name + extension;
    std::optional<fs::path> file = resolveInside(engine.paths.tempDir, fileName);
    std::error_code ec;
    // The file is extracted from movie.dat only when it is not already a regular file in the
    // temporary folder. It is then resolved again.
    if (!file || !fs::is_regular_file(*file, ec)) {
        extractMedia(engine, "movie.dat", fileName);
        file = resolveInside(engine.paths.tempDir, fileName);
    }
    if (!file || !fs::is_regular_file(*file, ec) || !isInside(engine.paths.tempDir, *file)) return std::nullopt;
    return file;
}

void cmdStopAvi(Engine& engine, const Command&) {
    // Only a video still counting down can be stopped.
    if (engine.sim.videoTicksLeft <= 0) return;
    if (engine.services.video) engine.services.video->stop();
    engine.audio.videoName.clear();
    engine.sim.videoTicksLeft = 0;
}

void cmdPlayAvi(Engine& engine, const Command& command) {
    if (skipping(engine)) return;
    // A running video is stopped through the stopavi command before the new one starts.
    if (engine.sim.videoTicksLeft > 0) executeCommand(engine, "stopavi()");
    const std::string name = toLower(command.field(1));
    // Field 2 is the wait flag, so the placement starts at field 3.
    const Placement at = placementFields(engine, command, 3);
    AudioState& a = engine.audio;
    // The placement is stored before the file and start checks, so even a playavi that fails moves
    // the video area.
    a.videoX = at.x;
    a.videoY = at.y;
    a.videoWidth = at.width;
    a.videoHeight = at.height;
    const std::optional<fs::path> file = movieFile(engine, name);
    if (!file) return;
    VideoService* video = engine.services.video;
    std::string error;
    if (!video || !video->start(*file, error)) {
        logLine(engine, "Video " + file->filename().string() + " cannot be played" +
                            (error.empty() ? std::string(".") : ": " + error));
        return;
    }
    a.videoName = name;
    // A container may claim any length (or none): the wait is held to what a wait takes.
    constexpr double kLongestWait = double((1 << 30) / 50);
    const double duration = video->durationSeconds();
    // A non-finite length counts as 0 ms. Negative lengths clamp to 0.
    const long long milliseconds =
        std::isfinite(duration) ? static_cast<long long>(std::clamp(duration, 0.0, kLongestWait) * 1000.0) : 0;
    // Adding 1 rounds up and guarantees at least one second. A length of 12.3 s gives 12300 ms, 13
    // seconds and 650 ticks.
    const long long seconds = std::min(milliseconds / 1000 + 1, static_cast<long long>(kLongestWait));
    // Field 2 equal to "true" makes the script wait that many seconds through the wait command.
    if (toLower(command.field(2)) == "true") executeCommand(engine, "wait (" + std::to_string(seconds) + ")");
    engine.sim.videoTicksLeft = static_cast<int>(std::min<long long>(seconds * 50, 1 << 30));
}

// The row keeps "test" accepted as a command. Running it changes nothing.
void cmdTest(Engine&, const Command&) {
    // The movie is drawn over everything already; nothing to bring forward.
}

void cmdStopSwf(Engine& engine, const Command&) {
    AudioState& a = engine.audio;
    if (!a.flashPlaying) return;
    if (engine.services.flash) engine.services.flash->stop();
    a.flashPlaying = false;
    a.flashPressed = false;
    a.flashName.clear();
}

void cmdPlaySwf(Engine& engine, const Command& command) {
    if (skipping(engine)) return;
    // A playing Flash movie is stopped through stopswf first.
    if (engine.audio.flashPlaying) executeCommand(engine, "stopswf ()");
    const std::string name = toLower(command.field(1));
    // Flash has no wait field, so the placement starts at field 2.
    const Placement at = placementFields(engine, command, 2);
    const std::optional<fs::path> file = movieFile(engine, name);
    if (!file) return;
    FlashService* flash = engine.services.flash;
    std::string error;
    if (!flash || !flash->start(*file, error)) {
        logLine(engine, "Flash movie " + file->filename().string() + " cannot be played" +
                            (error.empty() ? std::string(".") : ": " + error + "."));
        return;
    }
    // Unlike playavi, the Flash area is stored only after a successful start.
    AudioState& a = engine.audio;
    a.flashX = at.x;
    a.flashY = at.y;
    a.flashWidth = at.width;
    a.flashHeight = at.height;
    a.flashName = name;
    a.flashPlaying = true;
}

// playvideo and stopvideo share handlers with playavi and stopavi.
constexpr CommandRow kRows[] = {
    {"playsound", cmdPlaySound},
    {"stopsound", cmdStopSound},
    {"loopsound", cmdLoopSound},
    {"loopstop", cmdLoopStop},
    {"playmusic", cmdPlayMusic},
    {"stopmusic", cmdStopMusic},
    {"musicvolume", cmdMusicVolume},
    {"speechvolume", cmdSpeechVolume},
    {"fadespeed", cmdFadeSpeed},
    {"seteax", cmdSetEax},
    {"playavi", cmdPlayAvi},
    {"playvideo", cmdPlayAvi},
    {"stopavi", cmdStopAvi},
    {"stopvideo", cmdStopAvi},
    {"playswf", cmdPlaySwf},
    {"stopswf", cmdStopSwf},
    {"test", cmdTest},
};
static_assert(validRows(kRows));

}  // namespace

// The span views the namespace-scope table, so it stays valid for the whole run.
std::span<const CommandRow> soundCommands() { return kRows; }

}  // namespace tessaly
