// Commands that change room objects, groups of objects, inventory items and the
// inventories. Animation, gliding and drawing happen in the process step.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "data/images.h"
#include "script/commands/character_args.h"
#include "script/commands/glide.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "world/limits.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Marks an empty entry in an object's state queue. Queued object states lie in 0..kMaxState, so
// this value never clashes with a real state.
constexpr uint8_t kNoObjectState = 255;
// Highest state accepted by setobj, instobj, setitem and the queued states. Objects accept 0 as
// their lowest state and items accept 1.
constexpr int kMaxState = 10;
// Speed at which a glide arrives at once. With it, planGlide yields one step; for example, a
// distance of 100 divided by 9999 truncates to 0 steps, plus one.
constexpr double kJump = 9999.0;
// Offset kept by a cleared group slot. cmdGroup only replaces it for members whose object was
// found.
constexpr int kEmptyOffset = 9999;

std::string nameArgument(Engine& engine, const std::string& field) { return toLower(substitute(engine, field)); }

// Calls f(object) for the first object of that name in every named room.
template <class F>
void forEachNamedObject(Engine& engine, const std::string& name, F&& f) {
    for (Rroom& room : engine.rooms) {
        if (room.name.empty()) continue;
        // findObject reports a missing name with a slot below 1, so a room without the object adds
        // nothing.
        if (const int slot = room.findObject(name); slot >= 1) f(room.object(slot));
    }
}

// Calls f(object, offset) for every object the name stands for: a group's members with
// their offsets, else the first object of that name in every room.
template <class F>
void forEachTarget(Engine& engine, const std::string& name, F&& f) {
    // A result below 1 means the name is no group, so it is taken as a plain object name with a
    // zero offset.
    const int group = engine.groups.find(name);
    if (group < 1) {
        forEachNamedObject(engine, name, [&](Rroomobj& object) { f(object, Point{}); });
        return;
    }
    const RGroup members = engine.groups[group];  // a copy: f may regroup
    // Members are numbered from 1, and the first empty name ends the list. cmdGroup packs the
    // names from slot 1 onwards.
    for (int m = 1; m <= members.members.size() && !members.members[m].empty(); ++m)
        forEachNamedObject(engine, members.members[m], [&](Rroomobj& object) { f(object, members.offsets[m]); });
}

// Fields 3 to 12: states to show one after the other. While a cutscene is skipped the
// last one is shown at once.
template <size_t N>
void queueStates(Engine& engine, const Command& command, int& state, Array1<uint8_t, N>& queue, int lowest) {
    // Counts from 0, so the first accepted value lands in queue[1]. For fields 3..5 written as
    // "2", "", "4", the queue gets 2 then 4, with no gap for the empty field.
    int queued = 0;
    for (int f = 3; f <= 12; ++f) {
        const std::string field = command.field(f);
        if (field.empty()) continue;
        const int value = evaluateInt(engine, field);
        // A value out of range is dropped, but the later fields are still read.
        if (value < lowest || value > kMaxState) continue;
        // While skipping, each accepted value overwrites the state, so the last valid field wins
        // and the queue stays empty.
        if (engine.cutmode.skipping)
            state = value;
        else
            queue[++queued] = static_cast<uint8_t>(value);
    }
}

// Clears the name of every object with this name in every room, not just the first. Objects with a
// cleared name are passed over by forEachNamedObject and cmdInstObj.
void removeEverywhere(Engine& engine, const std::string& name) {
    for (Rroom& room : engine.rooms)
        for (Rroomobj& object : room.objects)
            if (object.name == name) object.name.clear();
}

void cmdSetObj(Engine& engine, const Command& command) {
    // Once one target gets an out-of-range state, every target handled after it in this command is
    // left unchanged.
    bool ended = false;
    forEachTarget(engine, nameArgument(engine, command.field(1)), [&](Rroomobj& object, Point) {
        // The empty-name test skips an object already removed by an earlier "-1" in this same
        // command. removeEverywhere gets its own copy of the name because it clears object.name
        // itself.
        if (ended || object.name.empty()) return;
        // "-1" as written removes the object; any other text may be relative.
        if (trim(substitute(engine, command.field(2))) == "-1")
            return removeEverywhere(engine, std::string(object.name));
        // The current state is the base for relative text in field 2: state 3 with "+1" gives 4.
        engine.script.lastValue = object.state;
        const int state = evaluateInt(engine, command.field(2));
        if (state < 0 || state > kMaxState) {
            ended = true;
            return;
        }
        // -1 means no state is saved. instobj saves one only when it finds -1.
        object.restoreState = -1;
        // Restarts the animation: the queue is emptied, each state's frame and delay counter go
        // back to 1, and frameChanged flags the change.
        object.nextStates.fill(kNoObjectState);
        object.delayCounter.fill(1);
        object.frame.fill(1);
        object.frameChanged = true;
        object.state = state;
        // Runs after the state is set, so while skipping, a valid state field after field 2
        // overrides it.
        queueStates(engine, command, object.state, object.nextStates, 0);
    });
}

// Unlike setobj, this changes every object of the name in every room, does not follow groups,
// keeps frames and counters, and does nothing at all while a cutscene is skipped.
void cmdInstObj(Engine& engine, const Command& command) {
    if (engine.cutmode.skipping) return;
    const std::string name = nameArgument(engine, command.field(1));
    for (Rroom& room : engine.rooms) {
        for (Rroomobj& object : room.objects) {
            if (object.name.empty() || object.name != name) continue;
            // Only the first instobj after a setobj saves the state, so repeated instobj calls
            // keep the state from before the first one.
            if (object.restoreState == -1) object.restoreState = object.state;
            engine.script.lastValue = object.state;
            const int state = evaluateInt(engine, command.field(2));
            // An invalid state skips only this object; its restoreState has already been saved.
            if (state < 0 || state > kMaxState) continue;
            object.state = state;
            object.nextStates.fill(kNoObjectState);
            queueStates(engine, command, object.state, object.nextStates, 0);
        }
    }
}

// The level speeds of `moveobj` in pixels a step; level 0 and unknown levels jump.
double levelSpeed(int level) {
    // Level n reads kLevels[n-1]: level 1 is the fastest at 25 pixels a step and level 9 the
    // slowest at 1.
    static constexpr double kLevels[] = {25, 21, 18, 15, 13, 9, 6, 3, 1};
    return level >= 1 && level <= 9 ? kLevels[level - 1] : kJump;
}

// The suffix test ignores case, so "500MS" counts as a duration.
bool endsWithMs(const std::string& text) {
    return text.size() >= 2 && equalsNoCase(std::string_view(text).substr(text.size() - 2), "ms");
}

}  // namespace

// Example: with dx 30 and dy -10, the distance is 30, factorX 1 and factorY about 0.333. "500ms"
// gives speed 30/(500/20) = 1.2 and 500/20+1 = 26 steps. Level 5 gives speed 13 and trunc(30/13)+1
// = 3 steps.
Glide planGlide(Engine& engine, std::string_view speedText, double dx, double dy) {
    Glide g;
    const double distance = std::max(std::fabs(dx), std::fabs(dy));
    // A zero distance leaves both factors at 1 and avoids dividing by zero.
    if (distance > 0) {
        g.factorX = std::fabs(dx) < distance ? std::fabs(dx) / distance : 1.0;
        g.factorY = std::fabs(dy) < distance ? std::fabs(dy) / distance : 1.0;
    }
    const std::string text = trim(substitute(engine, speedText));
    if (endsWithMs(text)) {
        // While skipping, the duration is forced to 0, which leads to jump speed and one step.
        g.duration = engine.cutmode.skipping ? 0 : evaluateInt(engine, text.substr(0, text.size() - 2));
        // A duration is split into 20 ms steps. Below 1 ms it jumps; for example, "-40ms" gives
        // the jump speed and 1 step.
        g.speed = g.duration < 1 ? kJump : distance / (g.duration / 20.0);
        g.steps = std::max(g.duration, 0) / 20 + 1;
        return g;
    }
    const int level = evaluateInt(engine, text);
    g.speed = engine.cutmode.skipping ? kJump : levelSpeed(level);
    // The distance is rounded half-even before dividing, and the quotient is truncated. With the
    // jump speed the step count comes out as 1.
    g.steps = static_cast<int>(truncToward(static_cast<double>(roundHalfEven(distance)) / g.speed)) + 1;
    return g;
}

namespace {

// A leading sign marks a coordinate as relative, so "-5" moves back by 5 rather than going to x =
// -5.
bool relative(const std::string& field) { return !field.empty() && (field.front() == '+' || field.front() == '-'); }

// A target coordinate: relative to the current target, or absolute plus the member's
// offset in its group.
int moveTarget(Engine& engine, const std::string& field, int current, int offset) {
    // Relative values add to the previous move target, not to the object's current position.
    engine.script.lastValue = current;
    const int value = evaluateInt(engine, field);
    // The group offset is added only to absolute values: a relative move shifts every member by
    // the same amount, and an absolute one keeps the group's shape. The sum is widened to long
    // long before clamping.
    return clampCoordinate(relative(field) ? value : static_cast<long long>(value) + offset);
}

void cmdMoveObj(Engine& engine, const Command& command) {
    const std::string x = command.field(2), y = command.field(3), speedText = command.field(4);
    // Holds the step count of the last target handled. It stays -1 when no object matched, and
    // then no wait is set.
    int ticks = -1;
    forEachTarget(engine, nameArgument(engine, command.field(1)), [&](Rroomobj& object, Point offset) {
        object.moveTargetX = moveTarget(engine, x, object.moveTargetX, offset.x);
        object.moveTargetY = moveTarget(engine, y, object.moveTargetY, offset.y);
        const Glide glide = planGlide(engine, speedText, object.moveTargetX - object.x, object.moveTargetY - object.y);
        object.moveSpeed = glide.speed;
        // Only "ms" speeds overwrite moveDuration; a level speed leaves the previous value in
        // place.
        if (glide.duration >= 0) object.moveDuration = glide.duration;
        object.stepX = static_cast<float>(glide.factorX);
        object.stepY = static_cast<float>(glide.factorY);
        ticks = glide.steps;
    });
    // The script waits only when field 5 says "wait", some object moved and no cutscene is
    // skipped. The wait uses the steps of the last target.
    if (ticks > 0 && equalsNoCase(command.field(5), "wait") && !engine.cutmode.skipping) setSourceWait(engine, ticks);
}

// Picks a slot in this order: the group with this name, the first unnamed slot, a new slot, or
// slot 1 when the table is full, which overwrites group 1.
int groupSlot(Engine& engine, const std::string& name) {
    if (const int slot = engine.groups.find(name); slot >= 1) return slot;
    for (int i = 1; i <= engine.groups.size(); ++i)
        if (engine.groups[i].name.empty()) return i;
    return engine.groups.full() ? 1 : engine.groups.add();
}

void cmdGroup(Engine& engine, const Command& command) {
    RGroup& group = engine.groups[groupSlot(engine, nameArgument(engine, command.field(1)))];
    group.name = nameArgument(engine, command.field(1));
    // Clears members and offsets before refilling them, so regrouping with fewer names leaves no
    // old members behind.
    group.members.fill("");
    group.offsets.fill(Point{kEmptyOffset, kEmptyOffset});
    int count = 0;
    // Stops at the first empty field or when the member slots are full; any names beyond that are
    // dropped.
    for (int f = 2; count < group.members.size(); ++f) {
        const std::string name = nameArgument(engine, command.field(f));
        if (name.empty()) break;
        group.members[++count] = name;
    }
    // A member without an object keeps the cleared offset and does not pull the corner.
    std::optional<Point> corner;
    // Indexed by member number, so slot 0 is unused.
    std::vector<bool> placed(static_cast<size_t>(count) + 1, false);
    for (int m = 1; m <= count; ++m) {
        // If the name exists in several rooms, the object in the last room visited sets the
        // offset.
        forEachNamedObject(engine, group.members[m], [&](const Rroomobj& object) {
            // Holds the absolute rounded position for now; it is made relative to the corner
            // below.
            group.offsets[m] = {static_cast<int>(roundHalfEven(object.x)), static_cast<int>(roundHalfEven(object.y))};
            placed[static_cast<size_t>(m)] = true;
        });
        if (!placed[static_cast<size_t>(m)]) continue;
        const Point position = group.offsets[m];
        // The corner takes the smallest x and the smallest y separately. Members at (100,50) and
        // (40,80) give a corner of (40,50) and offsets of (60,0) and (0,30).
        corner = corner ? Point{std::min(corner->x, position.x), std::min(corner->y, position.y)} : position;
    }
    // corner is set whenever some member was placed, and it is only read for placed members.
    for (int m = 1; m <= count; ++m)
        if (placed[static_cast<size_t>(m)])
            group.offsets[m] = {group.offsets[m].x - corner->x, group.offsets[m].y - corner->y};
}

// Either word is accepted, and case is ignored.
bool fadeRequested(const std::string& field) { return equalsNoCase(field, "fade") || equalsNoCase(field, "true"); }

// The current component is the base for relative text, and the result is clamped to 0..255.
int colourComponent(Engine& engine, const std::string& field, int current) {
    engine.script.lastValue = current;
    return std::clamp(evaluateInt(engine, field), 0, 255);
}

// The target colour is always set. Without fade, the light jumps to it; with fade, only the target
// changes.
void cmdSetObjLight(Engine& engine, const Command& command) {
    const bool fade = fadeRequested(command.field(5));
    forEachTarget(engine, nameArgument(engine, command.field(1)), [&](Rroomobj& object, Point) {
        Rgb& target = object.lightTarget;
        target.r = colourComponent(engine, command.field(2), target.r);
        target.g = colourComponent(engine, command.field(3), target.g);
        target.b = colourComponent(engine, command.field(4), target.b);
        if (!fade) object.light = target;
    });
}

// "givelink" stands for the item name that cmdGiveLink stored in giveItem.
std::string itemArgument(Engine& engine, const std::string& field) {
    const std::string name = nameArgument(engine, field);
    return name == "givelink" ? engine.script.giveItem : name;
}

// Frames, counters and the queue are reset even when the state stays the same. 0 empties the item
// queue because item states start at 1.
void cmdSetItem(Engine& engine, const Command& command) {
    const int index = engine.items.find(itemArgument(engine, command.field(1)));
    if (index < 1) return;
    RItem& item = engine.items[index];
    item.frame.fill(1);
    item.delayCounter.fill(1);
    item.nextStates.fill(0);
    item.frameChanged = true;
    const std::string stateField = command.field(2);
    // A field written as exactly "0" keeps the state, and so does any evaluated value outside
    // 1..kMaxState.
    if (stateField != "0") {
        engine.script.lastValue = item.state;
        const int state = evaluateInt(engine, stateField);
        if (state >= 1 && state <= kMaxState) item.state = state;
    }
    queueStates(engine, command, item.state, item.nextStates, 1);
}

// One inventory page: item names, their counts and the first visible slot.
struct Page {
    // These reference lists owned by the engine or a character, so a Page must not outlive them.
    LineList& items;
    IntList& counts;
    // Exactly one of the two pointers is set: character pages keep an int scroll and the global
    // page an int16_t one, so setScroll truncates values for the global page.
    int* scroll32 = nullptr;
    int16_t* scroll16 = nullptr;

    int scroll() const { return scroll32 ? *scroll32 : *scroll16; }
    void setScroll(int value) {
        if (scroll32)
            *scroll32 = value;
        else
            *scroll16 = static_cast<int16_t>(value);
    }
};

Page globalPage(Engine& engine, int page) {
    return {engine.inventoryItems[page], engine.inventoryCounts[page], nullptr, &engine.inventoryScroll[page]};
}

Page characterPage(Rroomchar& c, int page) {
    return {c.inventoryItems[page], c.inventoryCounts[page], &c.inventoryScroll[page], nullptr};
}

// The page an inventory command names; none for an unknown character.
std::optional<Page> pageArgument(Engine& engine, const Command& command) {
    // A page outside 1..5 falls back to page 1.
    int page = evaluateInt(engine, command.field(3));
    if (page < 1 || page > 5) page = 1;
    const std::string owner = nameArgument(engine, command.field(1));
    // "off" or "none" as owner selects the inventory with no character.
    if (owner == "off" || owner == "none") return globalPage(engine, page);
    const int index = characterArgument(engine, owner);
    if (index < 1) return std::nullopt;
    return characterPage(engine.characters[index], page);
}

// The page shown: the focus character's current page, or the one without a character.
std::optional<Page> shownPage(Engine& engine) {
    const int page = engine.currentInventory >= 1 && engine.currentInventory <= 5 ? engine.currentInventory : 1;
    // The focus value is compared including its quote characters.
    if (engine.focusChar == "\"none\"") return globalPage(engine, page);
    const int focus = engine.characters.find(engine.focusChar);
    if (focus < 1) return std::nullopt;
    return characterPage(engine.characters[focus], page);
}

// When the flag is set, an item already on the page is counted up instead of being added again.
bool stacking(const Engine& engine) { return engine.header.headerFlag7 != 0; }

void loadItemImages(Engine& engine, const std::string& name) {
    const int index = engine.items.find(name);
    if (index < 1) return;
    const RItem& item = engine.items[index];
    // Walks every state from 1 to kMaxState and every stored frame of each.
    for (int state = 1; state <= kMaxState; ++state)
        for (int n = 1; n <= item.frames[state].stored(); ++n) {
            const std::string& image = item.frames[state].at(n).image;
            // Kept over room changes, and loaded once however often the item is given.
            if (!image.empty() && findImage(engine, image) < 1) loadimage(engine, "\"" + image);
        }
}

void cmdAddItem(Engine& engine, const Command& command) {
    std::optional<Page> page = pageArgument(engine, command);
    if (!page) return;
    const std::string item = itemArgument(engine, command.field(2));
    if (item.empty()) return;
    loadItemImages(engine, item);
    // Pads counts with 1 to the length of items, so their indexes stay matched.
    page->counts.resize(page->items.size(), 1);
    const auto held = std::find(page->items.begin(), page->items.end(), item);
    // A stacked item only gets its count raised; the list and the scroll stay as they are.
    if (stacking(engine) && held != page->items.end()) {
        ++page->counts[static_cast<size_t>(held - page->items.begin())];
        return;
    }
    // The new item becomes the first visible one.
    const auto at = static_cast<long>(
        std::clamp<size_t>(static_cast<size_t>(std::max(page->scroll() - 1, 0)), 0, page->items.size()));
    // Inserts at scroll-1, clamped to the list. With scroll 3 and 5 items, the item goes to index
    // 2, the third slot; scroll 0 or 1 puts it first, and a scroll past the end appends it.
    page->items.insert(page->items.begin() + at, item);
    page->counts.insert(page->counts.begin() + at, 1);
}

void cmdDelItem(Engine& engine, const Command& command) {
    std::optional<Page> page = pageArgument(engine, command);
    if (!page) return;
    const std::string item = itemArgument(engine, command.field(2));
    page->counts.resize(page->items.size(), 1);
    const auto held = std::find(page->items.begin(), page->items.end(), item);
    if (held != page->items.end()) {
        const auto at = held - page->items.begin();
        int& count = page->counts[static_cast<size_t>(at)];
        // A stacked item with a count above 1 loses one; otherwise the entry and its count are
        // erased together.
        if (stacking(engine) && count > 1) {
            --count;
        } else {
            page->items.erase(held);
            page->counts.erase(page->counts.begin() + at);
        }
    }
    // A scroll past the end goes back to 1: with 3 items and scroll 4, it becomes 1.
    if (page->scroll() > static_cast<int>(page->items.size())) page->setScroll(1);
}

void cmdInvUp(Engine& engine, const Command& command) {
    std::optional<Page> page = shownPage(engine);
    if (!page) return;
    const int n = evaluateInt(engine, command.field(1));
    // Moves back by n but never below slot 1.
    page->setScroll(std::max(1, page->scroll() - n));
}

void cmdInvDown(Engine& engine, const Command& command) {
    std::optional<Page> page = shownPage(engine);
    if (!page) return;
    const int n = evaluateInt(engine, command.field(1));
    const long long next = static_cast<long long>(page->scroll()) + n;
    // Moves only when n is positive and the new first slot still holds an item. With 5 items and
    // scroll 4, n=1 gives 5, while n=2 is refused rather than clamped.
    if (n > 0 && static_cast<long long>(page->items.size()) >= next) page->setScroll(static_cast<int>(next));
}

void cmdShowInv(Engine& engine, const Command& command) {
    const int page = evaluateInt(engine, command.field(1));
    // A page outside 1..5 leaves the shown page unchanged.
    if (page >= 1 && page <= 5) engine.currentInventory = page;
}

constexpr CommandRow kRows[] = {
    {"setobj", cmdSetObj, {"setobjlight"}},
    {"instobj", cmdInstObj},
    {"moveobj", cmdMoveObj},
    {"group", cmdGroup},
    {"setobjlight", cmdSetObjLight},
    {"setitem", cmdSetItem},
    {"additem", cmdAddItem},
    {"delitem", cmdDelItem},
    {"inv_up", cmdInvUp},
    {"inv_down", cmdInvDown},
    {"showinv", cmdShowInv},  // also `showinventory`
};
static_assert(validRows(kRows));

}  // namespace

std::span<const CommandRow> objectCommands() { return kRows; }

}  // namespace tessaly
