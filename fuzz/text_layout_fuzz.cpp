// Fuzzes text layout and drawing: a long text with a random font (cell size, advances,
// glyph grid), screen size, position and alignment is
//   - laid out as speech: every line must be a piece of the text, in order, with nothing
//     left out;
//   - drawn as a text: exactly the glyphs whose cell touches the screen are drawn, each
//     where the whole text would put it;
//   - shown for one whole frame, drawn offscreen, as an off-screen voice's speech, a text
//     output and a text-scene row at once.
// The canvas makes no pixels: it checks and counts the calls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/images.h"
#include "null_canvas.h"
#include "render/frame.h"
#include "render/text.h"

namespace {

using namespace tessaly;

// Records where each glyph quad starts; everything else is dropped.
class CheckingCanvas : public NullCanvas {
public:
    void mapImage(TextureId, const PointF (&p)[4], const Colour (&)[4], const PointF (&)[4], BlendMode) override {
        quadLefts.push_back(p[0].x);
    }

    std::vector<float> quadLefts;
};

struct Input {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    int number(int low, int high) {
        const int bits = byte() | byte() << 8;
        return low + bits % (high - low + 1);
    }
};

// The left edges of the glyphs of a text drawn at (x, y) that touch a screen of the
// given size, measured over the whole text.
std::vector<float> visibleGlyphs(const Rfont& f, std::string_view text, int alignment, double x, double y, int width,
                                 int height) {
    long long total = 0;
    for (char c : text) total += f.advance(static_cast<unsigned char>(c));
    if (alignment == 1) x -= double(total / 2);
    if (alignment == 2) x -= double(total);
    std::vector<float> lefts;
    if (y + f.cellHeight <= 0 || y >= height) return lefts;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        Rfont::Cell cell;
        const bool hasGlyph = f.cellOf(c, cell) && cell.texture < f.textureCount &&
                              f.glyphTextures[size_t(cell.texture)] != 0;
        if (hasGlyph && x + f.cellWidth > 0 && x < width) lefts.push_back(float(x));
        x += f.advance(c);
    }
    return lefts;
}

void checkSpeechLayout(const Engine& engine, const std::string& text, double x, double y, int elapsed) {
    const SpeechLayout layout = layoutSpeech(engine, text, x, y, elapsed, 1);
    if (layout.count > SpeechLayout::kMaxLines || text.empty() != (layout.count == 0)) std::abort();
    size_t at = 0;
    for (int n = 0; n < layout.count; ++n) {
        const std::string_view line = layout.lines[size_t(n)].text;
        if (line.data() != text.data() + at) std::abort();
        at += line.size();
    }
    if (at != text.size()) std::abort();
}

void checkDrawnText(Engine& engine, const std::string& text, int alignment, double x, double y) {
    CheckingCanvas canvas;
    drawText(engine, canvas, text, 0xFFFFFF, 1, alignment, 255, x, y);
    if (canvas.quadLefts != visibleGlyphs(engine.text.fonts[1], text, alignment, x, y, engine.gameWidth,
                                          engine.gameHeight))
        std::abort();
}

// An empty room showing the text in every place a long text can come from, drawn once.
void drawOneFrame(Engine& engine, const std::string& text, int x, int y) {
    CheckingCanvas canvas;
    engine.services.canvas = &canvas;
    engine.cellSize = std::max(1, engine.gameWidth / 32);
    createHoleImage(engine);
    Rroom room;
    room.name = "hall";
    room.width = engine.gameWidth;
    room.height = engine.gameHeight;
    engine.rooms.add(std::move(room));
    engine.currentRoom = 1;
    engine.screenState = "voll";
    engine.textEnabled = true;
    engine.text.defaultFont = 1;

    engine.text.offSpeech.text = text;
    engine.text.offSpeech.x = x;
    engine.text.offSpeech.y = y;
    engine.text.offSpeech.font = 1;
    engine.schedule.offSpeechTicks = 1000;

    RTextline& line = engine.textLines[engine.textLines.add()];
    line.text = line.sourceText = text;
    line.visible = true;
    line.fadeAlpha = 255;
    line.font = 1;
    line.x = x;
    line.y = y;
    line.color = 0xFFFFFF;

    Rtextmode& scene = engine.textmode;
    scene.active = true;
    scene.machineState = 2;  // the choices are shown
    scene.choiceCount = 1;
    scene.choiceTexts[1] = "1" + text;
    scene.areaWidth = engine.gameWidth;
    engine.schedule.textSceneFade.alpha = 255;

    startRendering(engine, &canvas);
    finishFrame(engine, &canvas, renderFrame(engine, &canvas));
    releaseAllImageTextures(engine);
    engine.services.canvas = nullptr;
}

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
    font.fadeTicks = in.byte() % 8;
    for (int& width : font.charWidths) width = in.byte() % 64 == 0 ? in.number(0, 1024) : in.byte() % 40;
    for (int t = 0; t < font.textureCount; ++t) font.glyphTextures[size_t(t)] = in.byte() % 16 ? unsigned(t + 1) : 0;
    const int alignment = in.byte() % 3;
    const int x = in.number(-100000, 100000), y = in.number(-3000, 3000);
    const int elapsed = in.number(0, 100);
    // The rest is the text, repeated to at least 64 KB so that lengths far past the screen
    // are the common case.
    std::string text(reinterpret_cast<const char*>(in.data), in.size);
    while (!text.empty() && text.size() < 65536) text += text;

    checkSpeechLayout(engine, text, x, y, elapsed);
    checkDrawnText(engine, text, alignment, x, y);
    drawOneFrame(engine, text, x, y);
    return 0;
}
