/*
 * Turns the engine's per-step speech state into transcript lines. SpeechWatcher compares the last
 * seen text and countdown of each character and of the narrator with the current ones and reports
 * the lines that began. Transcript writes them with the step number, in UTF-8.
 */
#include "app/transcript.h"

#include "world/engine.h"
#include "world/text.h"

namespace tessaly {

bool speechStarted(const SpeechSnapshot& before, const SpeechSnapshot& now) {
    // Example: before {A, 5} and now {A, 4} is the same line counting down, so it has not started;
    // now {A, 6} counts as said again.
    if (now.ticks < 1) return false;
    return before.ticks < 1 || now.text != before.text || now.ticks > before.ticks;
}

std::vector<SpeechWatcher::Line> SpeechWatcher::linesStarted(const Engine& engine) {
    std::vector<Line> lines;
    // Snapshots follow characters by position, and a new slot starts at ticks 0, so speech already
    // showing there counts as started.
    characters_.resize(static_cast<size_t>(engine.characters.size()));
    size_t i = 0;
    for (const Rroomchar& c : engine.characters) note(characters_[i++], {c.speechText, c.speechTicks}, c.name, lines);
    const OffSpeech& off = engine.text.offSpeech;
    note(narrator_, {off.text, engine.schedule.offSpeechTicks}, kNarrator, lines);
    return lines;
}

void SpeechWatcher::note(SpeechSnapshot& last, SpeechSnapshot now, const std::string& speaker, std::vector<Line>& out) {
    if (speechStarted(last, now)) out.push_back({speaker, now.text});
    last = std::move(now);
}

bool Transcript::open(const std::string& file, std::string& error) {
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) error = "cannot write the transcript file '" + file + "'";
    return bool(out_);
}

void Transcript::observe(const Engine& engine) {
    for (const SpeechWatcher::Line& line : speech_.linesStarted(engine))
        out_ << engine.sim.stepCount << ' ' << cp1252ToUtf8(line.speaker) << ": " << cp1252ToUtf8(line.text) << '\n'
             << std::flush;
}

}  // namespace tessaly
