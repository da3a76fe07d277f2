/*
 * Builds the Flash player from its setup. The picture decoders are wrapped to give swf::Bitmap
 * values, log lines go to the engine's console with the engine mark in front, and sound goes
 * through the given audio service. The log callback holds a reference to the engine, so the engine
 * must outlive the returned player.
 */
#include "app/flash_setup.h"

#include "data/image_decode.h"
#include "platform/flash/flash_player.h"
#include "platform/impl/ffmpeg_mp3.h"
#include "platform/impl/glu_tessellator.h"
#include "world/lookup.h"

namespace tessaly {

namespace {

std::optional<swf::Bitmap> asBitmap(std::optional<Picture> picture) {
    if (!picture) return std::nullopt;
    // The pixel vector is moved out of the decoded picture, not copied.
    return swf::Bitmap{picture->width, picture->height, std::move(picture->rgba)};
}

}  // namespace

std::unique_ptr<FlashService> makeFlashPlayer(Engine& engine, AudioService* audio) {
    FlashPlayerSetup setup;
    setup.tessellator = makeGluTessellator();
    setup.decoders.jpeg = [](std::span<const uint8_t> data) { return asBitmap(decodeJpeg(data)); };
    setup.decoders.png = [](std::span<const uint8_t> data) { return asBitmap(decodePng(data)); };
    setup.decoders.gif = [](std::span<const uint8_t> data) -> std::optional<swf::Bitmap> {
        std::optional<GifPicture> gif = decodeGif(data);
        // Only the GIF's picture is kept; the rest of GifPicture is dropped.
        return gif ? asBitmap(std::move(gif->picture)) : std::nullopt;
    };
    setup.log = [&engine](const std::string& line) { consoleLog(engine, std::string(1, kEngineMark) + line); };
    setup.audio = audio;
    setup.mp3 = makeLazyMp3;
    // Text fields use the system's device font: DejaVu Sans of fonts-dejavu-core.
    setup.deviceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return std::make_unique<FlashPlayer>(std::move(setup));
}

}  // namespace tessaly
