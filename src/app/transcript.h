// The lines spoken in a run, written as they start: "STEP NAME: TEXT" (UTF-8), one a
// line, the narrator's off-screen speech under the name "(narrator)". Tools read it to
// tell what a played-through game said without watching it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessaly {

struct Engine;

struct SpeechSnapshot {
    std::string text;
    int ticks = 0;
};

// A line has started when speech shows now and did not before, or shows another text,
// or was said again (its countdown went up).
bool speechStarted(const SpeechSnapshot& before, const SpeechSnapshot& now);

class Transcript {
public:
    // Opens FILE for writing; false with `error` set when it cannot.
    bool open(const std::string& file, std::string& error);
    // Called after each process step: writes the lines that started in it.
    void observe(const Engine& engine);

private:
    void note(const Engine& engine, SpeechSnapshot& last, SpeechSnapshot now, const std::string& name);

    std::ofstream out_;
    std::vector<SpeechSnapshot> characters_;
    SpeechSnapshot narrator_;
};

}  // namespace tessaly
