// An engine with a room drawn on a headless 640 x 480 canvas, and helpers that put
// small pictures into image slots and build objects and characters around them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "data/images.h"
#include "platform/window.h"
#include "render/frame.h"
#include "render/sprites.h"
#include "support/headless_window.h"
#include "world/engine.h"

namespace tessaly::test {

constexpr Colour kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kClear = 0x00000000;
constexpr Rgba kRedPixel{255, 0, 0, 255}, kGreenPixel{0, 255, 0, 255}, kBluePixel{0, 0, 255, 255},
    kBlackPixel{0, 0, 0, 255};

class RenderingTest : public ::testing::Test {
protected:
    static constexpr int kBackWidth = 640, kBackHeight = 480;

    void SetUp() override {
        if (!window()) GTEST_SKIP() << "no headless OpenGL 3.3 context: " << sharedHeadlessWindow(kBackWidth, kBackHeight).reason;
        canvas().setAntialias(false);
        engine.services.canvas = &canvas();
        engine.imageSlotCount = 100;
        setGameSize(640, 480);
        Rroom room;
        room.name = "hall";
        room.width = 640;
        room.height = 480;
        engine.rooms.add(std::move(room));
        engine.currentRoom = 1;
        engine.screenState = "voll";
    }

    void TearDown() override {
        if (window()) releaseAllImageTextures(engine);
    }

    void setGameSize(int width, int height) {
        engine.gameWidth = width;
        engine.gameHeight = height;
        engine.cellSize = width / 32;
        startRendering(engine, &canvas());
    }

    Canvas& canvas() { return window()->canvas(); }
    Rroom& room() { return engine.rooms[1]; }

    // A picture whose pixel (x, y) is colourAt(x, y), put into the next image slot.
    void addImage(const std::string& name, int width, int height, const std::function<Colour(int, int)>& colourAt,
                  bool hasAlpha = false) {
        Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    picture.rgba[(size_t(y) * width + x) * 4 + channel] = uint8_t(colourAt(x, y) >> (8 * channel));
        Rimages& slot = engine.imageSlot(++lastSlot_);
        setSlotPicture(engine, slot, picture, std::nullopt, {});
        slot.name = name;
        slot.hasAlpha = hasAlpha;
        slot.refCount = 1;
    }
    void addImage(const std::string& name, int width, int height, Colour colour, bool hasAlpha = false) {
        addImage(
            name, width, height, [colour](int, int) { return colour; }, hasAlpha);
    }

    // An object definition whose state 1 frame 1 shows the image.
    int addObjectDefinition(const std::string& image, bool additive = false) {
        Robj definition;
        definition.name = "object" + std::to_string(engine.objects.size() + 1);
        definition.frames[1].edit(1).image = image;
        definition.additive = additive;
        return engine.objects.add(std::move(definition));
    }

    Rroomobj& placeObject(int definition, float x, float y, int depthClass = 0, int layer = 0) {
        Rroomobj object;
        object.name = "thing" + std::to_string(room().objects.size() + 1);
        object.objectIndex = definition;
        object.state = 1;
        object.x = x;
        object.y = y;
        object.depthClass = depthClass;
        object.layer = layer;
        room().objects.push_back(std::move(object));
        room().objectCount = static_cast<int>(room().objects.size());
        return room().objects.back();
    }

    // A character definition showing the image (loaded under the quoted name, as the
    // engine loads character images) in the given state, anchored at (anchorX, anchorY).
    int addCharacterDefinition(const std::string& image, int state, int anchorX, int anchorY, int axisX) {
        Rcharacter definition;
        definition.name = "look" + std::to_string(engine.characterDefs.size() + 1);
        definition.frames[state].edit(1).image = image;
        definition.anchors[state] = {anchorX, anchorY};
        definition.mirrorAxisX[state] = uint16_t(axisX);
        return engine.characterDefs.add(std::move(definition));
    }

    Rroomchar& addCharacter(int definition, float x, float y, int state, int direction = 1) {
        Rroomchar character;
        character.name = "actor" + std::to_string(engine.characters.size() + 1);
        character.roomName = room().name;
        character.characterIndex = definition;
        character.x = x;
        character.y = y;
        character.animState = state;
        character.direction = uint8_t(direction);
        character.frame.fill(1);
        engine.characters.add(std::move(character));
        return engine.characters[engine.characters.size()];
    }

    // The drawing part of a tick; the back buffer then holds the frame.
    FrameResult draw() { return renderFrame(engine, &canvas()); }
    // A whole tick with one process step.
    void tick() {
        FrameResult frame = draw();
        ++engine.sim.stepCount;
        finishFrame(engine, &canvas(), frame);
    }

    Rgba pixel(int x, int y, TargetId target = -1) {
        std::vector<uint8_t> p = canvas().readPixels(target, x, y, 1, 1);
        if (p.size() != 4) return {-1, -1, -1, -1};
        return {p[0], p[1], p[2], p[3]};
    }

    Engine engine;

private:
    static Window* window() { return sharedHeadlessWindow(kBackWidth, kBackHeight).window; }
    int lastSlot_ = 1;  // slot 1 is the built-in hole picture's
};

}  // namespace tessaly::test
