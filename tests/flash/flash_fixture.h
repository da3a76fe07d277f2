// Players for tests: the GLU tessellator, our picture decoders, log lines collected.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/image_decode.h"
#include "flash/swf_writer.h"
#include "platform/flash/flash_player.h"
#include "platform/impl/ffmpeg_mp3.h"
#include "platform/impl/glu_tessellator.h"

namespace tessaly::test {

inline swf::PictureDecoders pictureDecoders() {
    auto adapt = [](std::optional<Picture> picture) -> std::optional<swf::Bitmap> {
        if (!picture) return std::nullopt;
        return swf::Bitmap{picture->width, picture->height, std::move(picture->rgba)};
    };
    swf::PictureDecoders d;
    d.jpeg = [adapt](std::span<const uint8_t> data) { return adapt(decodeJpeg(data)); };
    d.png = [adapt](std::span<const uint8_t> data) { return adapt(decodePng(data)); };
    return d;
}

// With TESSALY_FLASH_SEEDS set to a folder, every movie a test plays is written there
// (named by its size and a hash): the Flash fuzz target's seed corpus comes from it.
inline void writeSeed(const std::vector<uint8_t>& bytes) {
    const char* folder = std::getenv("TESSALY_FLASH_SEEDS");
    if (!folder) return;
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    std::ofstream(std::filesystem::path(folder) / (std::to_string(bytes.size()) + "-" + std::to_string(hash) + ".swf"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct PlayerWithLog {
    std::vector<std::string> log;
    FlashPlayer player;

    explicit PlayerWithLog(bool shapePictures = true) : player(setup(log, shapePictures)) {}

    static FlashPlayerSetup setup(std::vector<std::string>& log, bool shapePictures = true) {
        FlashPlayerSetup s;
        s.shapePictures = shapePictures;
        s.tessellator = makeGluTessellator();
        s.decoders = pictureDecoders();
        s.log = [&log](const std::string& line) { log.push_back(line); };
        s.mp3 = makeLazyMp3;
        return s;
    }

    void start(const std::vector<uint8_t>& bytes) {
        writeSeed(bytes);
        std::string error;
        ASSERT_TRUE(player.startBytes(bytes, "test.swf", error)) << error;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) player.advanceStep();
    }
};

// A red square shape (id 1) of 10 x 10 pixels at the origin.
inline void redSquare(SwfWriter& w, uint16_t id = 1, uint32_t rgba = 0xFF0000FF) {
    w.shape(id, {solidFill(rgba)}, {rectangle(0, 0, 10, 10)});
}

}  // namespace tessaly::test
