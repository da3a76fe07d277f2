// The transcript of a run: each line spoken once, as it starts, with its step.
#include <gtest/gtest.h>

#include <sstream>

#include "app/transcript.h"
#include "test_game.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// One parsed transcript line: the step at which it started, and the rest of the line after the
// single space.
struct SpokenLine {
    long step;
    std::string said;  // "NAME: TEXT"
};

std::vector<SpokenLine> readTranscript(const fs::path& file) {
    std::istringstream in(test::readText(file));
    std::vector<SpokenLine> lines;
    // The loop stops at the first line whose number does not parse or is not followed by a space.
    // The reused `line` is copied on each push.
    SpokenLine line;
    while (in >> line.step && in.get() == ' ' && std::getline(in, line.said)) lines.push_back(line);
    return lines;
}

TEST(Transcript, EachLineOnceWhenItStartsTheSameLineAgainAndTheNarrator) {
    TempFolder game, work;
    GameBuilder g = test::smallGame();
    build::CharacterDef person;
    person.name = "person";
    g.characterDefs = {person};
    g.characters = {build::Character{"hero", "person", "Hall", 100, 200, 1, true, {}}};
    // Each speech holds the cutscene until it has been read; \xDC is a Windows-1252 "Ü".
    g.cutscenes[0].script = {"speech (hero; Hello.)", "speech (hero; Hello.)", "offspeech (2; 3; Who is there?)",
                             "speech (hero; \xDC" "ber.)"};
    ASSERT_EQ(g.writeGameFolder(game.path()), std::nullopt);

    test::ProgramRun run = test::runInProcess(
        {"--headless", "--steps", "1000", "--transcript", (work / "said.txt").string(), game.path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    std::vector<SpokenLine> lines = readTranscript(work / "said.txt");
    // Exactly four entries are expected: the repeated "Hello." is two separate speeches, so it is
    // logged twice.
    ASSERT_EQ(lines.size(), 4u) << test::readText(work / "said.txt");
    // The Windows-1252 byte 0xDC from the script is expected in the transcript as its UTF-8 form,
    // C3 9C. The offspeech line has no speaker, so it is logged as "(narrator)".
    const char* expected[] = {"hero: Hello.", "hero: Hello.", "(narrator): Who is there?", "hero: \xC3\x9C" "ber."};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].said, expected[i]);
        if (i > 0) {
            // A gap of more than 10 steps shows that each line is recorded when it starts, after
            // the previous speech has been read, not when the cutscene starts.
            EXPECT_GT(lines[i].step, lines[i - 1].step + 10) << "line " << i << " starts after the last ends";
        }
    }
}

TEST(Transcript, AFileThatCannotBeWrittenIsACommandLineError) {
    TempFolder game, work;
    test::writeSmallGame(game.path());
    test::ProgramRun run = test::runInProcess(
        {"--headless", "--steps", "1", "--transcript", (work / "missing/said.txt").string(), game.path().string()});
    // The folder "missing" does not exist, so the transcript cannot be created. The run must end
    // with exit code 2 and name the file in its error output.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("said.txt"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace tessaly
