// Fuzzes text layout and drawing: a long text with a random font (cell size, advances,
// glyph grid), screen width and position is laid out as speech and drawn as speech and
// as a text output into a canvas that only checks its calls. Every line of the speech
// must be a piece of the text in order, and every glyph drawn must touch the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "render/text.h"

namespace {

using namespace tessaly;

// Draws nothing; a glyph quad wholly off the screen is a fault.
class CheckingCanvas : public Canvas {
public:
    CheckingCanvas(int width, int height) : width_(width), height_(height) {}
    TextureId createTexture(const PixelData&, std::optional<Colour>, const uint8_t*) override { return 1; }
    void releaseTexture(TextureId) override {}
    TargetId addRenderTargets(int, int, int, bool) override { return -1; }
    TextureId targetTexture(TargetId) const override { return 0; }
    void renderOnTarget(TargetId, Colour, bool, const std::function<void()>& draw) override { draw(); }
    void renderDevice(Colour, bool, const std::function<void()>& draw) override { draw(); }
    bool present() override { return true; }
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
    void mapImage(TextureId, const PointF (&p)[4], const Colour (&)[4], const PointF (&)[4], BlendMode) override {
        if (p[2].x <= 0 || p[0].x >= float(width_) || p[2].y <= 0 || p[0].y >= float(height_)) std::abort();
        ++glyphs;
    }
    std::vector<uint8_t> readPixels(TargetId, int, int, int, int) override { return {}; }

    long glyphs = 0;

private:
    int width_, height_;
};

struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    int number(int low, int high) { return low + (byte() | byte() << 8) % (high - low + 1); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    Engine engine;
    engine.gameWidth = in.number(64, 2048);
    engine.gameHeight = in.number(64, 1536);
    Rfont& font = engine.text.fonts[1];
    font.textureCount = in.number(1, Rfont::kMaxTextures);
    font.cellWidth = in.number(1, Rfont::kTextureSize);
    font.cellHeight = in.number(1, Rfont::kTextureSize);
    font.metric4 = in.number(1, 32);
    font.metric5 = in.number(1, 32);
    for (int& width : font.charWidths) width = in.byte() % 64 == 0 ? in.number(0, 1024) : in.byte() % 40;
    for (int t = 0; t < font.textureCount; ++t) font.glyphTextures[size_t(t)] = unsigned(t + 1);
    const int alignment = in.byte() % 3;
    const double x = in.number(-100000, 100000), y = in.number(-3000, 3000);
    // The rest is the text, repeated to at least 64 KB so that lengths far past the screen
    // are the common case.
    std::string text(reinterpret_cast<const char*>(in.data), in.size);
    while (!text.empty() && text.size() < 65536) text += text;

    const SpeechLayout layout = layoutSpeech(engine, text, x, y, in.number(0, 100), 1);
    if (layout.count > SpeechLayout::kMaxLines || (text.empty() != (layout.count == 0))) std::abort();
    size_t at = 0;
    for (int n = 0; n < layout.count; ++n) {
        const std::string_view line = layout.lines[size_t(n)].text;
        if (line.data() != text.data() + at) std::abort();  // the lines follow each other through the text
        at += line.size();
    }
    if (at != text.size()) std::abort();

    CheckingCanvas canvas(engine.gameWidth, engine.gameHeight);
    drawSpeech(engine, canvas, text, x, y, 100, 1, 0xFFFFFF);
    drawText(engine, canvas, text, 0xFFFFFF, 1, alignment, 255, x, y);
    // Each glyph drawn touches the screen; no more of them fit side by side than cells of
    // one pixel's advance, line by line.
    const long most = long(SpeechLayout::kMaxLines + 1) * (engine.gameWidth + font.cellWidth + 1);
    if (canvas.glyphs > most && font.charWidths[0] > 0) std::abort();
    return 0;
}
