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

}  // namespace

void advanceTextRefresh(Engine& engine) {
    int& index = engine.text.refreshIndex;
    const int slots = engine.textLines.capacity();
    for (int n = 0; n < kRefreshedPerStep; ++n) {
        if (engine.textLines.valid(index)) {
            RTextline& line = engine.textLines[index];
            line.text = substitute(engine, line.sourceText);
        }
        index = index % slots + 1;
    }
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
