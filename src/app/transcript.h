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

inline constexpr const char* kNarrator = "(narrator)";

// Finds the lines of speech, the characters' and the narrator's, that started since it
// last looked (once a step).
class SpeechWatcher {
public:
    struct Line {
        std::string speaker;  // a character's name, or kNarrator; Windows-1252
        std::string text;
    };
    std::vector<Line> linesStarted(const Engine& engine);

private:
    void note(SpeechSnapshot& last, SpeechSnapshot now, const std::string& speaker, std::vector<Line>& out);

    std::vector<SpeechSnapshot> characters_;
    SpeechSnapshot narrator_;
};

class Transcript {
public:
    // Opens FILE for writing; false with `error` set when it cannot.
    bool open(const std::string& file, std::string& error);
    // Called after each process step: writes the lines that started in it.
    void observe(const Engine& engine);

private:
    std::ofstream out_;
    SpeechWatcher speech_;
};

}  // namespace tessaly
