/*
 * Plays one movie at a time: start reads the file into memory, startBytes parses it, sets up its
 * sound and root timeline and runs the root's first-frame events, and stop tears all of it down.
 * advanceStep is called once per game step and turns the movie's frame rate into whole timeline
 * ticks. Each tick, button state change or release yields FrameEvents, which runEvents turns into
 * actions, event sounds and stream audio. pointer maps a position on the stage to a button and
 * tracks the hovered and pressed buttons through weak references, so buttons removed by actions
 * simply drop out.
 */
#include "platform/flash/flash_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tessaly {

namespace fs = std::filesystem;
using namespace swf;

namespace {

// Frames the step clock may owe at once; a long stall does not replay a whole movie in
// one step.
constexpr double kMaxFramesPerStep = 8;
// Action lists and single actions run per tick at most: frames that jump to each other
// or lists of many thousand actions cannot hold the game.
constexpr size_t kMaxActionListsPerTick = 10000;
constexpr size_t kMaxActionsPerTick = 100000;
// The largest movie file read.
constexpr std::uintmax_t kMaxMovieFileBytes = std::uintmax_t{256} << 20;
// Steps of the game clock in a second of movie time.
constexpr double kStepsPerSecond = 50;

}  // namespace

FlashPlayer::FlashPlayer(FlashPlayerSetup setup) : setup_(std::move(setup)) {}

// Stopping here releases the movie's textures on the canvas they were made on, which is why that
// canvas must outlive the player.
FlashPlayer::~FlashPlayer() { stop(); }

bool FlashPlayer::start(const fs::path& file, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // A failed size query and a file over 256 MiB are both refused before any memory is taken;
    // stop() makes a failed start also end any movie already playing.
    if (ec || size > kMaxMovieFileBytes) {
        error = ec ? "it cannot be read" : "it is too large";
        stop();
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A read that returns fewer bytes than the size reported fails the whole start.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "it cannot be read";
        stop();
        return false;
    }
    return startBytes(bytes, file.filename().string(), error);
}

bool FlashPlayer::startBytes(std::span<const uint8_t> bytes, const std::string& name, std::string& error) {
    // The old movie goes first, so a parse failure below leaves the player stopped, with running()
    // false.
    stop();
    std::optional<Movie> movie = readMovie(bytes, setup_.decoders, error);
    if (!movie) return false;
    name_ = name;
    movie_ = std::make_unique<Movie>(std::move(*movie));
    // A movie cut short still plays the part that was read; the warning appears once per movie
    // because stop() clears logged_.
    if (!movie_->problem.empty()) logOnce("problem", "Flash movie " + name_ + " ends early: " + movie_->problem + ".");
    // Sound exists before the root starts because the first frame's events may start sounds and
    // stream blocks, which runEvents hands to sound_.
    sound_ = std::make_unique<MovieSound>(setup_.audio, setup_.mp3, [this](const std::string& what) {
        logOnce("sound:" + what, "Flash movie " + name_ + ": " + what + ".");
    });
    root_ = std::make_shared<TimelinePlayer>(*movie_, movie_->root, false);
    FrameEvents events;
    root_->start(events);
    runEvents(events);
    return true;
}

void FlashPlayer::stop() {
    releaseTextures();
    pictures_.clear();
    meshes_.clear();
    pressed_.reset();
    hovered_.reset();
    sound_.reset();
    root_.reset();
    movie_.reset();
    logged_.clear();
    // Drops any frame debt so the next movie's clock starts from zero.
    pendingFrames_ = 0;
}

void FlashPlayer::releaseTextures() {
    if (textureCanvas_) {
        for (const auto& [key, texture] : textures_) textureCanvas_->releaseTexture(texture);
        for (const PageTexture& page : pageTextures_)
            if (page.id) textureCanvas_->releaseTexture(page.id);
    }
    textures_.clear();
    // Bumped even when no canvas was set, so every release is counted.
    ++textureGeneration_;
    pageTextures_.clear();
    atlas_.clear();
    textureCanvas_ = nullptr;
}

void FlashPlayer::advanceStep() {
    if (!root_) return;
    sound_->step();
    // Each step adds frameRate/50 frames of debt, capped at 8: at 25 fps that is 0.5, so one tick
    // runs every second step; at 100 fps two ticks run each step.
    pendingFrames_ = std::min(pendingFrames_ + movie_->frameRate / kStepsPerSecond, kMaxFramesPerStep);
    while (pendingFrames_ >= 1) {
        pendingFrames_ -= 1;
        tick();
    }
}

void FlashPlayer::tick() {
    FrameEvents events;
    root_->tick(events);
    runEvents(events);
}

// The root's frame is zero-based; callers see 1 to frameCount, and 0 when nothing plays.
int FlashPlayer::frame() const { return root_ ? root_->frame() + 1 : 0; }
int FlashPlayer::frameCount() const { return root_ ? root_->frameCount() : 0; }
bool FlashPlayer::playing() const { return root_ && root_->playing(); }

void FlashPlayer::logOnce(const std::string& key, const std::string& line) {
    // A key already in logged_ is dropped even when no log sink is set.
    if (logged_.insert(key).second && setup_.log) setup_.log(line);
}

void FlashPlayer::runEvents(FrameEvents& events) {
    // Actions may jump and so queue more actions; they run in the order queued.
    size_t budget = kMaxActionsPerTick;
    // Indexed rather than iterated because runActions may append to events.actions; the list cap
    // and the shared action budget bound frames that keep jumping to each other.
    for (size_t i = 0; i < events.actions.size() && i < kMaxActionListsPerTick && budget > 0; ++i) {
        // A timeline removed by an earlier action in this batch has an expired weak pointer, and
        // its actions are skipped.
        const std::shared_ptr<TimelinePlayer> target = events.actions[i].target.lock();
        if (target) runActions(target, *events.actions[i].actions, events, budget);
    }
    // Sounds are handed over only after every action list has run; an id with no Sound in the
    // movie is ignored.
    for (const StartSound& how : events.sounds)
        if (const Sound* sound = movie_->find<Sound>(how.soundId)) sound_->start(how.soundId, *sound, how);
    // Stream blocks are dropped when the movie declares no stream format.
    if (movie_->streamFormat)
        for (const std::vector<uint8_t>* block : events.streamBlocks) sound_->streamBlock(*movie_->streamFormat, *block);
    if (events.spriteStartRefused)
        logOnce("sprites", "Flash movie " + name_ + ": more sprites start at once than can be shown; the rest are left out.");
}

// --- Pointer ------------------------------------------------------------------------

DisplayObject* FlashPlayer::buttonObject(const ButtonRef& ref) {
    const std::shared_ptr<TimelinePlayer> owner = ref.owner.lock();
    if (!owner) return nullptr;
    auto found = owner->displayList().find(ref.depth);
    // Null when the owning timeline is gone or nothing sits at that depth any more.
    return found == owner->displayList().end() ? nullptr : &found->second;
}

void FlashPlayer::showButtonState(const ButtonRef& ref, ButtonState state) {
    const std::shared_ptr<TimelinePlayer> owner = ref.owner.lock();
    DisplayObject* object = buttonObject(ref);
    if (!owner || !object) return;
    FrameEvents events;
    owner->setButtonState(*object, state, events);
    runEvents(events);  // the first frames of sprites the state brings
}

void FlashPlayer::pointer(double u, double v, FlashPointer kind) {
    if (!root_) return;
    const Rect& stage = movie_->frameSize;
    // u and v are fractions of the stage: on a stage running from 0 to 11000 across, u = 0.5 gives
    // x = 5500.
    const Point at{stage.xMin + u * (stage.xMax - stage.xMin), stage.yMin + v * (stage.yMax - stage.yMin)};
    const std::optional<ButtonRef> under = buttonAt(at);
    auto same = [](const std::optional<ButtonRef>& a, const std::optional<ButtonRef>& b) {
        // Two references match only when both are set, share an owner by ownership (owner_before,
        // so expired owners still compare) and sit at the same depth; two empty references do not
        // match.
        return a && b && !a->owner.owner_before(b->owner) && !b->owner.owner_before(a->owner) && a->depth == b->depth;
    };
    // Leaving a button returns it to its up state before the new one is tracked.
    if (hovered_ && !same(hovered_, under)) showButtonState(*hovered_, ButtonState::up);
    hovered_ = under;
    if (kind == FlashPointer::down) pressed_ = under;
    if (kind == FlashPointer::up) {
        // A click counts only when the press and the release land on the same button; releasing
        // elsewhere just clears the press.
        const bool released = same(pressed_, under);
        pressed_.reset();
        const DisplayObject* object = under ? buttonObject(*under) : nullptr;
        const Button* button = object ? movie_->find<Button>(object->characterId) : nullptr;
        if (released && button) {
            // The button returns to over, then its onRelease list runs against the timeline that
            // owns it.
            showButtonState(*under, ButtonState::over);
            FrameEvents events;
            events.actions.push_back({under->owner, &button->onRelease});
            runEvents(events);
        }
    }
    // The actions may have removed the button.
    if (under && buttonObject(*under))
        showButtonState(*under, same(pressed_, under) ? ButtonState::down : ButtonState::over);
}

}  // namespace tessaly
