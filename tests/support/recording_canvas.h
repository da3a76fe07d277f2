// A canvas that draws nothing and records what it is asked to draw and which textures it
// holds, and a font of plain cells whose glyph quads can be read back into the characters
// they show: layers, text layout and texture lifetimes are checked through the calls
// they make.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "world/engine.h"

namespace tessaly::test {

class RecordingCanvas : public Canvas {
public:
    struct Rect {
        RectF rect;
        Colour colour;
        BlendMode blend;
    };
    struct Line {
        PointF from, to;
        Colour colour;
    };
    struct Quad {
        float x, y, width, height;
        float u, v;  // the texture coordinates of the top-left corner
        Colour colour;
        TextureId texture;
        bool smooth = true;  // the filtering in force
    };

    struct Texture {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        std::optional<Colour> colourKey;
        std::vector<uint8_t> opacity;
    };

    std::vector<Rect> fills, frames;
    std::vector<Line> lines;
    std::vector<Quad> quads;
    std::map<TextureId, Texture> live;  // textures made and not yet released
    std::set<TextureId> released;

    void clear() {
        fills.clear();
        frames.clear();
        lines.clear();
        quads.clear();
    }

    TextureId createTexture(const PixelData& pixels, std::optional<Colour> colourKey, const uint8_t* opacity) override {
        const size_t count = size_t(pixels.width) * size_t(pixels.height);
        Texture t{pixels.width, pixels.height, std::vector<uint8_t>(pixels.rgba, pixels.rgba + count * 4), colourKey, {}};
        if (opacity) t.opacity.assign(opacity, opacity + count);
        live[++lastTexture_] = std::move(t);
        return lastTexture_;
    }
    void releaseTexture(TextureId texture) override {
        EXPECT_EQ(live.erase(texture), 1u) << "released twice or never made: " << texture;
        released.insert(texture);
    }
    TargetId addRenderTargets(int, int, int, bool) override { return -1; }
    TextureId targetTexture(TargetId) const override { return 0; }
    void renderOnTarget(TargetId, Colour, bool, const std::function<void()>& draw) override {
        if (draw) draw();
    }
    void renderDevice(Colour, bool, const std::function<void()>& draw) override {
        if (draw) draw();
    }
    bool present() override { return true; }
    void setClipRect(std::optional<RectF>) override {}
    void setAntialias(bool on) override { smooth = on; }
    bool antialias() const override { return smooth; }
    bool smooth = true;
    void fillRect(const RectF& rect, Colour colour, BlendMode blend) override { fills.push_back({rect, colour, blend}); }
    void eraseRect(const RectF&, Colour) override {}
    void frameRect(const RectF& rect, Colour colour, BlendMode blend) override { frames.push_back({rect, colour, blend}); }
    void fillQuad(const PointF (&)[4], const Colour (&)[4], BlendMode) override {}
    void line(PointF from, PointF to, Colour colour, Colour, BlendMode) override { lines.push_back({from, to, colour}); }
    void antialiasedLine(PointF from, PointF to, Colour colour, Colour, BlendMode) override {
        lines.push_back({from, to, colour});
    }
    void drawImage(TextureId, float, float, Colour, BlendMode) override {}
    void drawImageStretched(TextureId, const RectF&, Colour, BlendMode) override {}
    void mapImage(TextureId texture, const PointF (&p)[4], const Colour (&c)[4], const PointF (&t)[4],
                  BlendMode) override {
        quads.push_back({p[0].x, p[0].y, p[2].x - p[0].x, p[2].y - p[0].y, t[0].x, t[0].y, c[0], texture, smooth});
    }
    std::vector<uint8_t> readPixels(TargetId, int, int, int, int) override { return {}; }

private:
    TextureId lastTexture_ = 0;
};

// Font n made of cellWidth x cellHeight cells, 25 x 12 cells to a texture (texture ids 7,
// 8, ...), every character `advance` wide.
inline void makeCellFont(Engine& engine, int n, int cellWidth = 10, int cellHeight = 20, int advance = 8,
                         TextureId texture = 7) {
    Rfont& f = engine.text.fonts[n];
    f.textureCount = 1;
    f.cellWidth = cellWidth;
    f.cellHeight = cellHeight;
    f.metric4 = 25;
    f.metric5 = 12;
    f.charWidths.fill(advance);
    f.glyphTextures[0] = texture;
}

// A run of characters drawn at (x, y) in one colour.
struct DrawnText {
    float x, y;
    Colour colour;
    std::string text;

    bool operator==(const DrawnText&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const DrawnText& t) {
        return out << "\"" << t.text << "\" at " << t.x << "," << t.y << " colour " << std::hex << t.colour << std::dec;
    }
};

// The texts drawn with font n (made by makeCellFont): each glyph quad read back into its
// character, and glyphs that follow each other on a line in one colour joined.
inline std::vector<DrawnText> drawnTexts(const RecordingCanvas& canvas, const Engine& engine, int n) {
    const Rfont& f = engine.text.font(n);
    const float side = Rfont::kTextureSize;
    const int columns = Rfont::kTextureSize / f.cellWidth, perTexture = f.metric4 * f.metric5;
    std::vector<DrawnText> texts;
    float nextX = 0;
    for (const RecordingCanvas::Quad& q : canvas.quads) {
        int texture = 0;
        while (texture < f.textureCount && f.glyphTextures[size_t(texture)] != q.texture) ++texture;
        if (texture == f.textureCount) continue;  // not a glyph of this font
        const int cell = int(std::lround(q.v * side / f.cellHeight)) * columns + int(std::lround(q.u * side / f.cellWidth));
        const auto c = static_cast<unsigned char>(texture * perTexture + cell + 32);
        if (texts.empty() || texts.back().y != q.y || texts.back().colour != q.colour || q.x != nextX)
            texts.push_back({q.x, q.y, q.colour, {}});
        texts.back().text.push_back(static_cast<char>(c));
        nextX = q.x + float(f.advance(c));
    }
    return texts;
}

}  // namespace tessaly::test
