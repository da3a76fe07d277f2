// A canvas that draws nothing and records where textured quads (glyphs), stretched
// images and fills go, for layout tests that need no OpenGL.
#pragma once

#include <vector>

#include "platform/canvas.h"

namespace tessaly::test {

struct RecordedQuad {
    TextureId texture;
    float x, y, width, height;
    float u, v;
    Colour colour;
};

struct RecordedImage {
    TextureId texture;
    RectF rect;
    Colour colour;
};

class RecordingCanvas : public Canvas {
public:
    std::vector<RecordedQuad> quads;
    std::vector<RecordedImage> images;
    std::vector<RectF> fills;

    TextureId createTexture(const PixelData&, std::optional<Colour>, const uint8_t*) override { return 1; }
    void releaseTexture(TextureId) override {}
    TargetId addRenderTargets(int, int, int, bool) override { return -1; }
    TextureId targetTexture(TargetId) const override { return 0; }
    void renderOnTarget(TargetId, Colour, bool, const std::function<void()>& draw) override { draw(); }
    void renderDevice(Colour, bool, const std::function<void()>& draw) override { draw(); }
    bool present() override { return true; }
    void setClipRect(std::optional<RectF>) override {}
    void setAntialias(bool) override {}
    void fillRect(const RectF& rect, Colour, BlendMode) override { fills.push_back(rect); }
    void eraseRect(const RectF&, Colour) override {}
    void frameRect(const RectF&, Colour, BlendMode) override {}
    void fillQuad(const PointF (&)[4], const Colour (&)[4], BlendMode) override {}
    void line(PointF, PointF, Colour, Colour, BlendMode) override {}
    void antialiasedLine(PointF, PointF, Colour, Colour, BlendMode) override {}
    void drawImage(TextureId texture, float x, float y, Colour colour, BlendMode) override {
        images.push_back({texture, {x, y, 0, 0}, colour});
    }
    void drawImageStretched(TextureId texture, const RectF& rect, Colour colour, BlendMode) override {
        images.push_back({texture, rect, colour});
    }
    void mapImage(TextureId texture, const PointF (&p)[4], const Colour (&c)[4], const PointF (&t)[4],
                  BlendMode) override {
        quads.push_back({texture, p[0].x, p[0].y, p[2].x - p[0].x, p[2].y - p[0].y, t[0].x, t[0].y, c[0]});
    }
    std::vector<uint8_t> readPixels(TargetId, int, int, int, int) override { return {}; }

    void clear() {
        quads.clear();
        images.clear();
        fills.clear();
    }
};

}  // namespace tessaly::test
