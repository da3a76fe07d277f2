#include "sim/text_stages.h"

#include <algorithm>

#include "script/interpreter.h"
#include "sim/overlay_fades.h"

namespace tessaly {

namespace {

constexpr int kRefreshedPerStep = 500;

void countDownSpeech(int& ticks, int& fade, int fadeTicks) {
    if (ticks <= 0) return;
    --ticks;
    if (ticks > fadeTicks && fade < fadeTicks) ++fade;
    if (ticks < fadeTicks) fade = std::max(fade - 1, 0);
}

// Re-substitutes one line; a line without references shows its source from then on
// and leaves the set of lines the refresh visits.
void refreshLine(Engine& engine, int slot) {
    if (!engine.textLines.valid(slot)) return;
    RTextline& line = engine.textLines[slot];
    line.text = substitute(engine, line.sourceText);
    trackTextRefresh(engine.text, slot, line);
}

}  // namespace

// The round robin still passes over 500 slots a step; only the slots whose text can
// change are visited, in the same order and in the same step as a full pass would.
void advanceTextRefresh(Engine& engine) {
    int& index = engine.text.refreshIndex;
    const int slots = engine.textLines.capacity();
    const int first = std::clamp(index, 1, slots);
    const int last = first + kRefreshedPerStep - 1;
    const TextSlotSet& pending = engine.text.refreshable;
    auto visit = [&](int slot) { refreshLine(engine, slot); };
    pending.forEachIn(first, std::min(last, slots), visit);
    if (last > slots) pending.forEachIn(1, last - slots, visit);
    index = (last % slots) + 1;
    if (engine.textEntry.active) {
        Entertextstuff& entry = engine.textEntry;
        entry.shownText = substitute(engine, entry.prompt);
    }
}

void advanceTextFades(Engine& engine) {
    for (RTextline& line : engine.textLines) {
        if (!line.visible) continue;
        const int length = engine.text.font(line.font).fadeTicks;
        if (line.hidden) {
            line.fadeCounter = std::max(line.fadeCounter - 1, 0);
            if (line.fadeCounter == 0) line.visible = false;
        } else if (line.fadeCounter < length) {
            ++line.fadeCounter;
        }
        line.fadeAlpha = fadeAlpha(length, line.fadeCounter);
    }
}

void advanceSpeechCountdowns(Engine& engine) {
    for (Rroomchar& c : engine.characters)
        countDownSpeech(c.speechTicks, c.speechFade, engine.text.font(c.speechFont).fadeTicks);
    OffSpeech& off = engine.text.offSpeech;
    countDownSpeech(engine.schedule.offSpeechTicks, off.fade, engine.text.font(off.font).fadeTicks);
}

}  // namespace tessaly
