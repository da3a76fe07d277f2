// The playthrough report (--report DIR): one HTML page an author opens in a browser,
// with a timeline of the run (a picture at every room change, speech line, dialogue
// choice and every step named by --screenshot), the console log with its warnings
// marked, the rooms visited and the time spent in each, the variables that changed and
// the final state. Pictures are PNG files beside the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/transcript.h"
#include "world/engine.h"

namespace tessaly {

class PlayReport {
public:
    // Makes the folder; an error text names it when it cannot be written.
    std::optional<std::string> open(const std::filesystem::path& dir);

    // The state after start-up, which later changes are measured from.
    void start(const Engine& engine, const std::vector<int64_t>& namedSteps);
    void consoleLine(int64_t step, const std::string& line);
    // Looks for what the timeline shows after each process step.
    void afterStep(const Engine& engine);

    // True when the frame about to be drawn may be the picture of a timeline entry
    // (headless runs draw only such frames).
    bool pictureWanted(const Engine& engine) const;
    // True when a drawn frame is the picture of a waiting entry.
    bool pictureDue(const Engine& engine) const;
    // The pixels of the frame pictureDue asked for (RGBA, rows top to bottom).
    void takePicture(const Engine& engine, int width, int height, const std::vector<uint8_t>& rgba);

    // Writes the page; an error text names the file when it cannot be written.
    std::optional<std::string> finish(const Engine& engine);

private:
    struct Entry {
        int64_t step = 0;
        std::string kind;  // "room", "speech", "choice", "step"
        std::string text;  // Windows-1252
        std::string picture;
        int64_t pictureStep = -1;  // the step the picture shows
    };
    struct LogLine {
        int64_t step = 0;
        std::string text;
    };
    struct Change {
        int64_t step = 0;
        std::string name, before, after;
    };

    void addEntry(const Engine& engine, std::string kind, std::string text);
    void watchRoom(const Engine& engine);
    void watchSpeech(const Engine& engine);
    void watchChoice(const Engine& engine);
    void watchVariables(const Engine& engine);
    bool entryReady(const Engine& engine, const Entry& entry) const;
    std::string page(const Engine& engine) const;

    std::filesystem::path dir_;
    std::vector<Entry> entries_;
    size_t firstWaiting_ = 0;  // entries before it have their pictures
    std::vector<int64_t> namedSteps_;
    size_t nextNamed_ = 0;
    std::vector<LogLine> log_;
    std::vector<Change> changes_;
    std::vector<std::string> roomOrder_;
    std::map<std::string, int64_t> roomSteps_;
    int lastRoom_ = -1;
    SpeechWatcher speech_;
    int sceneState_ = 0;
    // The variables as the last step left them, by slot.
    std::vector<Rgameint> numbers_;
    std::vector<bool> booleans_;
    int pictureCount_ = 0;
    std::string lastPicture_;
    int64_t lastPictureStep_ = -1;
    int64_t startStep_ = 0;
};

}  // namespace tessaly
