// Game folders for the program's tests: a small real game, and helpers to run the
// program in this process.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "archive/temp_folder.h"
#include "data/fonts.h"
#include "data/image_decode.h"
#include "gamebuilder/font_render.h"
#include "gamebuilder/game_builder.h"

namespace tessaly::test {

inline GameBuilder smallGame() {
    GameBuilder g;
    build::Room hall;
    hall.name = "Hall";
    g.rooms = {hall};
    build::Cutscene start;
    start.name = "start";
    start.script = {"setnum (coins; 7)"};
    g.cutscenes = {start};
    return g;
}

// A 24-bit bitmap of one colour (0xRRGGBB).
inline std::string solidBitmap(int width, int height, uint32_t rgb) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    return bmpFile(width, height, pixels);
}

// A screenshot the program wrote; nothing, and a test failure, when it is not a PNG.
inline std::optional<Picture> readScreenshot(const std::filesystem::path& file) {
    const std::optional<std::vector<uint8_t>> png = readImageFile(file);
    std::optional<Picture> picture = png ? decodePng(*png) : std::nullopt;
    if (!picture) ADD_FAILURE() << file << " is not a PNG screenshot";
    return picture;
}

struct Rgb {
    int r, g, b;
};

inline Rgb rgbAt(const Picture& picture, int x, int y) {
    const size_t i = (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]};
}

inline void writeSmallGame(const std::filesystem::path& dir) {
    auto error = smallGame().writeGameFolder(dir);
    ASSERT_EQ(error, std::nullopt) << *error;
}

// The built-in font the test games carry, as the game reads its description.
inline Rfont builtinFont() {
    const build::Font font = GameBuilder{}.builtinFont;
    auto files = renderFont(font.file, font.size, "fontdata.sta", "fontsta");
    if (auto* error = std::get_if<std::string>(&files)) ADD_FAILURE() << *error;
    std::string error;
    for (const auto& [name, bytes] : std::get<FontFiles>(files))
        if (name == "fontdata.sta")
            if (std::optional<Rfont> parsed = parseFontDescription(bytes, error)) return *parsed;
    ADD_FAILURE() << "no description: " << error;
    return {};
}

struct ProgramRun {
    int exitCode = -1;
    std::string errors;  // what went to standard error
};

inline ProgramRun runInProcess(std::vector<std::string> args) {
    static volatile std::sig_atomic_t noStop = 0;
    testing::internal::CaptureStderr();
    ProgramRun run;
    run.exitCode = runProgram(args, &noStop);
    run.errors = testing::internal::GetCapturedStderr();
    return run;
}

// Plays the game headless for `steps` with the extra options, its log in work/log.txt;
// returns the state dump it wrote at the end.
inline nlohmann::json playForState(const std::filesystem::path& game, const std::filesystem::path& work, int steps,
                                   const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--headless", "--steps", std::to_string(steps), "--dump-state",
                                     (work / "state.json").string(), "--log", (work / "log.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(game.string());
    const ProgramRun r = runInProcess(args);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return nlohmann::json::parse(readText(work / "state.json"));
}

}  // namespace tessaly::test
