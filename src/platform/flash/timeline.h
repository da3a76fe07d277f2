// The display list and timeline of a playing movie: the root timeline and each placed
// sprite's own, with the actions and sounds their frames bring. Plain C++; drawing is
// elsewhere.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf_movie.h"

namespace tessaly::swf {

class TimelinePlayer;

enum class ButtonState { up, over, down };

struct DisplayObject {
    uint16_t characterId = 0;
    Matrix matrix;
    ColourTransform colourTransform;
    int ratio = 0;
    int clipDepth = 0;
    std::shared_ptr<TimelinePlayer> sprite;  // a placed sprite's own timeline
    ButtonState buttonState = ButtonState::up;
    std::string name;  // the instance name actions target a sprite by
    // A button's: per record, the sprite it shows in the current state (else null).
    std::vector<std::shared_ptr<TimelinePlayer>> stateSprites;
};

// Whether a button record is shown in the state.
bool shownIn(const ButtonRecord& record, ButtonState state);

// What frames ask for beyond the display list, collected while timelines advance and
// carried out afterwards in order.
struct FrameEvents {
    struct PendingActions {
        std::weak_ptr<TimelinePlayer> target;  // gone when a jump removed the sprite
        const ActionList* actions;
    };
    std::vector<PendingActions> actions;
    std::vector<StartSound> sounds;
    std::vector<const std::vector<uint8_t>*> streamBlocks;
    // Sprites that may still start: sprites that replace one another at every level of
    // nesting would otherwise start exponentially many, however few are alive at once.
    static constexpr size_t kMaxSpriteStarts = 20000;
    size_t spriteStartsLeft = kMaxSpriteStarts;
    bool spriteStartRefused = false;  // a sprite found none left
};

class TimelinePlayer : public std::enable_shared_from_this<TimelinePlayer> {
public:
    // loops: sprites start over after their last frame; the root stops there.
    // nesting: how many sprites hold this one; sprites nested deeper than kMaxNesting
    // (a sprite that places itself) are not made.
    // instances: the count of sprite timelines alive in the movie, shared by all of them.
    TimelinePlayer(const Movie& movie, const Timeline& timeline, bool loops, int nesting = 0,
                   std::shared_ptr<size_t> instances = nullptr);
    ~TimelinePlayer();
    TimelinePlayer(const TimelinePlayer&) = delete;
    TimelinePlayer& operator=(const TimelinePlayer&) = delete;
    static constexpr int kMaxNesting = 32;
    // Sprite timelines alive at once at most: sprites that place each other twice over
    // would otherwise double with each level.
    static constexpr size_t kMaxInstances = 10000;

    // Shows frame 0 (its tags and actions); a timeline starts playing.
    void start(FrameEvents& events);
    // One tick: this timeline moves on when playing, then every sprite on it that was
    // not placed during this tick.
    void tick(FrameEvents& events);
    // Shows frame `index` (0-based; clamped to the timeline) and queues its actions.
    void gotoFrame(int index, FrameEvents& events);
    // Shows a placed button in a state: the sprites the state shows start from their
    // first frame, unless the state before showed them too (they play on).
    void setButtonState(DisplayObject& button, ButtonState state, FrameEvents& events);
    // -1 when no frame has that label (labels compare without letter case).
    int labelFrame(const std::string& label) const;

    int frame() const { return frame_; }
    int frameCount() const { return static_cast<int>(timeline_.frames.size()); }
    bool playing() const { return playing_; }
    void setPlaying(bool playing) { playing_ = playing; }
    const std::map<int, DisplayObject>& displayList() const { return displayList_; }
    std::map<int, DisplayObject>& displayList() { return displayList_; }

private:
    void applyFrame(int index, FrameEvents& events, bool withActions);
    void place(const PlaceObject& p, FrameEvents& events);
    std::shared_ptr<TimelinePlayer> startSprite(uint16_t id, FrameEvents& events);

    const Movie& movie_;
    const Timeline& timeline_;
    bool loops_;
    int nesting_;
    std::shared_ptr<size_t> instances_;
    int frame_ = -1;
    bool playing_ = true;
    bool placedThisTick_ = false;
    std::map<int, DisplayObject> displayList_;
};

}  // namespace tessaly::swf
