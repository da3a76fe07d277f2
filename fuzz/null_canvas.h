// A canvas that draws nothing, for fuzz targets that exercise drawing code: textures get
// fresh ids, targets are given out and run their drawing at once, every other call is
// accepted and dropped.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/canvas.h"

namespace tessaly {

// Hands out texture and target ids and runs every drawing callback, but keeps no pixels and no
// per-id state.
class NullCanvas : public Canvas {
public:
    TextureId createTexture(const PixelData&, std::optional<Colour>, const uint8_t*) override { return next_++; }
    void releaseTexture(TextureId) override {}
    // Gives out `count` consecutive target ids that start at the running total, so the first call
    // returns 0; the size and flag arguments are ignored.
    TargetId addRenderTargets(int count, int, int, bool) override {
        const TargetId first = nextTarget_;
        nextTarget_ += count;
        return first;
    }
    // A target already given out maps to 0x80000000 + target, well above the small ids
    // createTexture counts up from 1; any other id gives 0.
    TextureId targetTexture(TargetId target) const override {
        return target >= 0 && target < nextTarget_ ? 0x80000000u + TextureId(target) : 0;
    }
    // The callback runs at once so the drawing code inside it is exercised; an empty function is
    // skipped.
    void renderOnTarget(TargetId, Colour, bool, const std::function<void()>& draw) override {
        if (draw) draw();
    }
    void renderDevice(Colour, bool, const std::function<void()>& draw) override {
        if (draw) draw();
    }
    bool present() override { return true; }
    void setClipRect(std::optional<RectF>) override {}
    // Antialiasing is the only drawing state kept, so antialias() returns the last value set, true
    // at first.
    void setAntialias(bool on) override { smooth_ = on; }
    bool antialias() const override { return smooth_; }
    void fillRect(const RectF&, Colour, BlendMode) override {}
    void eraseRect(const RectF&, Colour) override {}
    void frameRect(const RectF&, Colour, BlendMode) override {}
    void fillQuad(const PointF (&)[4], const Colour (&)[4], BlendMode) override {}
    void line(PointF, PointF, Colour, Colour, BlendMode) override {}
    void antialiasedLine(PointF, PointF, Colour, Colour, BlendMode) override {}
    void drawImage(TextureId, float, float, Colour, BlendMode) override {}
    void drawImageStretched(TextureId, const RectF&, Colour, BlendMode) override {}
    void mapImage(TextureId, const PointF (&)[4], const Colour (&)[4], const PointF (&)[4], BlendMode) override {}
    // Returns no pixels, whatever region is asked for.
    std::vector<uint8_t> readPixels(TargetId, int, int, int, int) override { return {}; }

private:
    // Texture ids start at 1, so 0 is never given out as a texture.
    TextureId next_ = 1;
    TargetId nextTarget_ = 0;
    bool smooth_ = true;
};

}  // namespace tessaly
