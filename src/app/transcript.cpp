#include "app/transcript.h"

#include "world/engine.h"
#include "world/text.h"

namespace tessaly {

bool speechStarted(const SpeechSnapshot& before, const SpeechSnapshot& now) {
    if (now.ticks < 1) return false;
    return before.ticks < 1 || now.text != before.text || now.ticks > before.ticks;
}

bool Transcript::open(const std::string& file, std::string& error) {
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) error = "cannot write the transcript file '" + file + "'";
    return bool(out_);
}

void Transcript::observe(const Engine& engine) {
    characters_.resize(static_cast<size_t>(engine.characters.size()));
    size_t i = 0;
    for (const Rroomchar& c : engine.characters)
        note(engine, characters_[i++], {c.speechText, c.speechTicks}, c.name);
    const OffSpeech& off = engine.text.offSpeech;
    note(engine, narrator_, {off.text, engine.schedule.offSpeechTicks}, "(narrator)");
}

void Transcript::note(const Engine& engine, SpeechSnapshot& last, SpeechSnapshot now, const std::string& name) {
    if (speechStarted(last, now))
        out_ << engine.sim.stepCount << ' ' << cp1252ToUtf8(name) << ": " << cp1252ToUtf8(now.text) << '\n' << std::flush;
    last = std::move(now);
}

}  // namespace tessaly
