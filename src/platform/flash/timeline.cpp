/*
 * Plays one timeline over a display list keyed by depth. Applying a frame runs its place and
 * remove tags at once and queues its actions, sounds and stream blocks in FrameEvents for the
 * caller. A placed sprite, and each sprite a button state shows, gets its own TimelinePlayer, held
 * by the display object and ticked after its parent. startSprite refuses new players beyond the
 * nesting limit, the live count shared by a movie's players, and the per-events start budget.
 */
#include "platform/flash/timeline.h"

#include <algorithm>

#include "world/text.h"

namespace tessaly::swf {

TimelinePlayer::TimelinePlayer(const Movie& movie, const Timeline& timeline, bool loops, int nesting,
                               std::shared_ptr<size_t> instances)
    : movie_(movie), timeline_(timeline), loops_(loops), nesting_(nesting),
      instances_(instances ? std::move(instances) : std::make_shared<size_t>(0)) {
    ++*instances_;
}

TimelinePlayer::~TimelinePlayer() { --*instances_; }

void TimelinePlayer::start(FrameEvents& events) {
    displayList_.clear();
    frame_ = -1;
    playing_ = true;
    if (frameCount() > 0) applyFrame(0, events, true);
    // A timeline of one frame has nothing to play.
    if (frameCount() <= 1) playing_ = false;
    // Sprites shown before the first tick move on with it.
    for (auto& entry : displayList_) {
        // startSprite marks a new sprite as placed; clearing that mark here lets this timeline's
        // first tick advance its sprites along with it.
        if (entry.second.sprite) entry.second.sprite->placedThisTick_ = false;
        for (const auto& sprite : entry.second.stateSprites)
            if (sprite) sprite->placedThisTick_ = false;
    }
}

void TimelinePlayer::tick(FrameEvents& events) {
    if (playing_ && frameCount() > 0) {
        if (frame_ + 1 < frameCount()) {
            applyFrame(frame_ + 1, events, true);
        } else if (loops_ && frameCount() > 1) {
            gotoFrame(0, events);
        }
        // A non-looping timeline stops once it shows its last frame; with 3 frames, that is after
        // frame 2.
        if (!loops_ && frame_ + 1 >= frameCount()) playing_ = false;
    }
    auto tickSprite = [&events](TimelinePlayer* sprite) {
        if (!sprite) return;
        // A sprite started during this tick already shows frame 0, so it skips one advance; the
        // mark is reset either way.
        if (!sprite->placedThisTick_) sprite->tick(events);
        sprite->placedThisTick_ = false;
    };
    for (auto& [depth, object] : displayList_) {
        (void)depth;
        tickSprite(object.sprite.get());
        for (const auto& sprite : object.stateSprites) tickSprite(sprite.get());
    }
}

void TimelinePlayer::gotoFrame(int index, FrameEvents& events) {
    if (frameCount() == 0) return;
    index = std::clamp(index, 0, frameCount() - 1);
    if (index == frame_) return;
    if (index < frame_) {
        // Going back rebuilds the display list from the first frame.
        displayList_.clear();
        frame_ = -1;
    }
    while (frame_ + 1 < index) applyFrame(frame_ + 1, events, false);
    applyFrame(index, events, true);
}

int TimelinePlayer::labelFrame(const std::string& label) const {
    const std::string wanted = toLower(label);
    for (size_t i = 0; i < timeline_.frames.size(); ++i)
        if (toLower(timeline_.frames[i].label) == wanted) return static_cast<int>(i);
    return -1;
}

void TimelinePlayer::applyFrame(int index, FrameEvents& events, bool withActions) {
    frame_ = index;
    for (const FrameTag& tag : timeline_.frames[size_t(index)].tags) {
        switch (tag.kind) {
        case FrameTag::place: place(tag.placement, events); break;
        case FrameTag::remove: displayList_.erase(tag.placement.depth); break;
        case FrameTag::actions:
            // The weak pointer lets the caller skip actions whose sprite a later tag removed; the
            // list pointer points into the timeline itself.
            if (withActions) events.actions.push_back({weak_from_this(), &tag.actionList});
            break;
        case FrameTag::startSound:
            if (withActions) events.sounds.push_back(tag.sound);
            break;
        case FrameTag::streamBlock:
            if (withActions) events.streamBlocks.push_back(&tag.data);
            break;
        }
    }
}

std::shared_ptr<TimelinePlayer> TimelinePlayer::startSprite(uint16_t id, FrameEvents& events) {
    const Sprite* sprite = movie_.find<Sprite>(id);
    // A missing sprite or the nesting and count limits return null without a mark; only an
    // exhausted start budget sets spriteStartRefused.
    if (!sprite || nesting_ >= kMaxNesting || *instances_ >= kMaxInstances) return nullptr;
    if (events.spriteStartsLeft == 0) {
        events.spriteStartRefused = true;
        return nullptr;
    }
    --events.spriteStartsLeft;
    auto timeline = std::make_shared<TimelinePlayer>(movie_, sprite->timeline, true, nesting_ + 1, instances_);
    timeline->start(events);
    timeline->placedThisTick_ = true;
    return timeline;
}

bool shownIn(const ButtonRecord& record, ButtonState state) {
    return state == ButtonState::up ? record.up : state == ButtonState::over ? record.over : record.down;
}

void TimelinePlayer::setButtonState(DisplayObject& button, ButtonState state, FrameEvents& events) {
    button.buttonState = state;
    const Button* b = movie_.find<Button>(button.characterId);
    if (!b) return;
    button.stateSprites.resize(b->records.size());
    for (size_t i = 0; i < b->records.size(); ++i) {
        std::shared_ptr<TimelinePlayer>& sprite = button.stateSprites[i];
        // Sprites of records still shown keep playing, those the new state hides are released, and
        // newly shown ones start fresh.
        if (!shownIn(b->records[i], state)) sprite.reset();
        else if (!sprite) sprite = startSprite(b->records[i].characterId, events);
    }
}

void TimelinePlayer::place(const PlaceObject& p, FrameEvents& events) {
    auto found = displayList_.find(p.depth);
    // A placement that names a character replaces the object when nothing is at that depth, when
    // it is not a move, or when the character differs. A move naming the same character only
    // updates the fields below.
    const bool replacing = p.characterId && (found == displayList_.end() || !p.move ||
                                             found->second.characterId != *p.characterId);
    if (p.move && found == displayList_.end()) return;  // nothing there to move
    DisplayObject& object = displayList_[p.depth];
    if (replacing) {
        const bool keepPlacement = p.move;
        // A move that swaps the character keeps the old matrix, colour transform, ratio, clip
        // depth and name; the old object's sprites are released when it is reset.
        const DisplayObject previous = keepPlacement ? DisplayObject{object.characterId, object.matrix,
                                                                     object.colourTransform, object.ratio,
                                                                     object.clipDepth, nullptr, ButtonState::up, object.name, {}}
                                                     : DisplayObject{};
        object = DisplayObject{};
        if (keepPlacement) {
            object.matrix = previous.matrix;
            object.colourTransform = previous.colourTransform;
            object.ratio = previous.ratio;
            object.clipDepth = previous.clipDepth;
            object.name = previous.name;
        }
        object.characterId = *p.characterId;
        object.sprite = startSprite(object.characterId, events);
        if (movie_.find<Button>(object.characterId)) setButtonState(object, ButtonState::up, events);
    }
    if (p.matrix) object.matrix = *p.matrix;
    if (p.colourTransform) object.colourTransform = *p.colourTransform;
    if (p.ratio) object.ratio = *p.ratio;
    // A clip depth of 0 leaves the current one in place, so a placement cannot clear it.
    if (p.clipDepth) object.clipDepth = p.clipDepth;
    if (p.name) object.name = *p.name;
}

}  // namespace tessaly::swf
