// What the screen effects ask the canvas to draw: the bloom family's copies of the scene
// picture and the monitor's bars.
#include <gtest/gtest.h>

#include "render/layer_hooks.h"
#include "support/recording_canvas.h"

namespace tessaly {
namespace {

// Holds every render target and records the layer stacks drawn from them.
class LayerCanvas : public test::RecordingCanvas {
public:
    std::vector<Layer> layers;
    TextureId targetTexture(TargetId target) const override { return target < 0 ? 0 : TextureId(target + 100); }
    void drawLayers(const RectF&, std::optional<Colour>, std::span<const Layer> drawn) override {
        layers.insert(layers.end(), drawn.begin(), drawn.end());
    }
};

Engine shownGame() {
    Engine e;
    e.gameWidth = e.displayWidth = e.render.targetWidth = e.render.targetDrawWidth = 640;
    e.gameHeight = e.displayHeight = e.render.targetHeight = e.render.targetDrawHeight = 480;
    e.screenState = "voll";
    e.render.targets.scene = 1;
    return e;
}

// Bloom, darkbloom and whoosh lay six enlarged copies over the picture, hell and art two.
TEST(EffectLayers, BloomFamilyCopiesByType) {
    struct Case {
        int type;
        BlendMode blend;
        size_t copies;
    };
    for (const Case c : {Case{1, BlendMode::add, 6}, Case{2, BlendMode::subtract, 6}, Case{3, BlendMode::alpha, 6},
                         Case{4, BlendMode::multiply, 2}, Case{5, BlendMode::minimum, 2}}) {
        Engine e = shownGame();
        e.effects.bloom = {true, c.type, 100, false, 1.0, false};
        LayerCanvas canvas;
        ASSERT_TRUE(composeEffects(e, canvas));
        ASSERT_EQ(canvas.layers.size(), 1 + c.copies) << "type " << c.type;  // the picture, then its copies
        for (size_t i = 1; i < canvas.layers.size(); ++i) {
            const Layer& copy = canvas.layers[i];
            EXPECT_EQ(copy.blend, c.blend) << "type " << c.type;
            EXPECT_EQ(copy.rect.x, -4.0f * float(i)) << "type " << c.type << " copy " << i;
            EXPECT_EQ(copy.tint >> 24, 100u);
        }
    }
}

// The monitor's three bars drop by a quarter of the height from a blink count of 26.
TEST(EffectLayers, MonitorBarsMoveAtBlink26) {
    for (const auto& [blink, top] : {std::pair{1, 0.0f}, {25, 0.0f}, {26, 120.0f}, {50, 120.0f}}) {
        Engine e = shownGame();
        e.effects.monitor = {true, 86, -10, blink};
        test::RecordingCanvas canvas;
        drawEffectOverlays(e, canvas);
        ASSERT_EQ(canvas.fills.size(), 3u) << "blink " << blink;
        EXPECT_EQ(canvas.fills[0].rect.y, top - 10) << "blink " << blink;
        EXPECT_EQ(canvas.fills[1].rect.y, top + 240 - 10) << "blink " << blink;
    }
}

}  // namespace
}  // namespace tessaly
