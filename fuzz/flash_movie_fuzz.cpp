// Flash movies: the container, the tag stream, every definition and control tag, then
// the movie played for a while with pointer input and drawn on a canvas that records
// nothing (which builds every shape's tessellation).
#include <cstddef>
#include <cstdint>
#include <span>

#include "null_canvas.h"
#include "platform/flash/flash_player.h"
#include "platform/impl/glu_tessellator.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NullCanvas canvas;  // outlives the player, which releases its textures on it
    FlashPlayerSetup setup;
    setup.tessellator = makeGluTessellator();
    setup.deviceFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FlashPlayer player(std::move(setup));
    std::string error;
    if (!player.startBytes(std::span<const uint8_t>(data, size), "fuzz.swf", error)) return 0;
    for (int step = 0; step < 40; ++step) {
        player.advanceStep();
        if (step % 10 == 0) player.draw(canvas, RectF{0, 0, 320, 240});
        player.pointer((step % 7) / 6.0, (step % 5) / 4.0, static_cast<FlashPointer>(step % 3));
    }
    return 0;
}
