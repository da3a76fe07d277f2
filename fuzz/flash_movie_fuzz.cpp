// Flash movies: the container, the tag stream, every definition and control tag, then
// the movie played for a while with pointer input and drawn on a canvas that records
// nothing (which builds every shape's tessellation).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/flash/flash_player.h"
#include "platform/impl/glu_tessellator.h"

namespace {

using namespace tessaly;

struct NullCanvas final : Canvas {
    TextureId next = 1;
    TextureId createTexture(const PixelData&, std::optional<Colour>, const uint8_t*) override { return next++; }
    void releaseTexture(TextureId) override {}
    TargetId addRenderTargets(int, int, int, bool) override { return -1; }
    TextureId targetTexture(TargetId) const override { return 0; }
    void renderOnTarget(TargetId, Colour, bool, const std::function<void()>& draw) override { draw(); }
    void renderDevice(Colour, bool, const std::function<void()>& draw) override { draw(); }
    bool present() override { return false; }
    void setClipRect(std::optional<RectF>) override {}
    void setAntialias(bool on) override { smooth = on; }
    bool antialias() const override { return smooth; }
    bool smooth = true;
    void fillRect(const RectF&, Colour, BlendMode) override {}
    void eraseRect(const RectF&, Colour) override {}
    void frameRect(const RectF&, Colour, BlendMode) override {}
    void fillQuad(const PointF (&)[4], const Colour (&)[4], BlendMode) override {}
    void line(PointF, PointF, Colour, Colour, BlendMode) override {}
    void antialiasedLine(PointF, PointF, Colour, Colour, BlendMode) override {}
    void drawImage(TextureId, float, float, Colour, BlendMode) override {}
    void drawImageStretched(TextureId, const RectF&, Colour, BlendMode) override {}
    void mapImage(TextureId, const PointF (&)[4], const Colour (&)[4], const PointF (&)[4], BlendMode) override {}
    std::vector<uint8_t> readPixels(TargetId, int, int, int, int) override { return {}; }
};

}  // namespace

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
