// Objects, characters and mirrors as they land on the back buffer, and the rules for
// depth layers, perspective scale and mirror views.
#include <cmath>
#include <limits>

#include "render_fixture.h"

namespace tessaly::test {
namespace {

using SpriteTest = RenderingTest;

TEST_F(SpriteTest, ObjectTintFollowsRoomLightUnlessAdditive) {
    struct Case {
        bool additive;
        Rgb roomLight, objectLight;
        Rgba expected;
    };
    const Case cases[] = {
        {false, {128, 128, 128}, {255, 255, 255}, {100, 100, 100}},  // 200 x 128 / 255 = 100.4
        {false, {255, 255, 255}, {255, 0, 255}, {200, 0, 200}},
        {true, {0, 0, 0}, {255, 255, 255}, {200, 200, 200}},  // keeps its colour in a dark room
    };
    addImage("grey", 10, 10, packColour(200, 200, 200, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "additive " << c.additive);
        room().objects.clear();
        room().light = c.roomLight;
        placeObject(addObjectDefinition("grey", c.additive), 50, 50).light = c.objectLight;
        draw();
        EXPECT_TRUE(nearRgb(pixel(55, 55), c.expected));
    }
}

TEST_F(SpriteTest, FrameImagesDrawInOrderAtTheirOffsets) {
    addImage("red", 10, 10, kRed);
    addImage("green", 4, 4, kGreen);
    const int both = addObjectDefinition("red");
    Rframe& frame = engine.objects[both].frames[1].edit(1);
    frame.image2 = "green";
    frame.image2X = frame.image2Y = 3;
    const int secondOnly = addObjectDefinition("");
    Rframe& lone = engine.objects[secondOnly].frames[1].edit(1);
    lone.image2 = "green";
    lone.image2X = 5;
    lone.image2Y = 7;
    placeObject(both, 20, 20);
    placeObject(secondOnly, 100, 100);
    draw();
    EXPECT_TRUE(nearRgb(pixel(21, 21), kRedPixel));
    EXPECT_TRUE(nearRgb(pixel(24, 24), kGreenPixel));  // image 2 on top of image 1
    EXPECT_TRUE(nearRgb(pixel(106, 108), kGreenPixel));
    EXPECT_TRUE(nearRgb(pixel(104, 108), kBlackPixel));
}

TEST_F(SpriteTest, LargeImageIsDrawnAsTilesAt512PixelSteps) {
    // 1100 x 700 is 3 x 2 tiles. Red, blue from row 512, green from column 1024.
    addImage("huge", 1100, 700, [](int x, int y) { return x >= 1024 ? kGreen : y >= 512 ? kBlue : kRed; });
    placeObject(addObjectDefinition("huge"), -600, -300);
    draw();
    EXPECT_TRUE(nearRgb(pixel(300, 100), kRedPixel));    // image (900, 400)
    EXPECT_TRUE(nearRgb(pixel(300, 300), kBluePixel));   // image (900, 600)
    EXPECT_TRUE(nearRgb(pixel(450, 100), kGreenPixel));  // image (1050, 400)
    EXPECT_TRUE(nearRgb(pixel(450, 300), kGreenPixel));  // image (1050, 600)
    EXPECT_TRUE(nearRgb(pixel(520, 100), kBlackPixel));  // past the image's right edge
}

// A 40 x 40 red character standing at depth 10.5 cells (layer 10), and green chips in
// front of its body at different depths.
TEST_F(SpriteTest, ObjectsAreInFrontOfOrBehindCharactersByDepth) {
    struct Case {
        int depthClass, layer;
        bool inFront;
    };
    const Case cases[] = {
        {0, 0, false},   // behind everything
        {1, 9, false},   // a layer further back
        {1, 10, false},  // same layer: objects come before the characters
        {1, 11, true},   // a layer nearer
        {2, 0, true},    // in front of everything
        {1, 49, false},  // beyond the last layer: not drawn
    };
    addImage("hero", 40, 40, kRed);
    addImage("chip", 5, 5, kGreen);
    addCharacter(addCharacterDefinition("hero", 1, 20, 40, 40), 200, 210, 1);
    const int chip = addObjectDefinition("chip");
    for (size_t i = 0; i < std::size(cases); ++i)
        placeObject(chip, 181 + 6 * float(i), 180, cases[i].depthClass, cases[i].layer);
    draw();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(nearRgb(pixel(183 + 6 * int(i), 182), cases[i].inFront ? kGreenPixel : kRedPixel))
            << "class " << cases[i].depthClass << " layer " << cases[i].layer;
}

TEST_F(SpriteTest, CharactersAreDrawnByExactDepthThenByNumber) {
    struct Case {
        float yFirst, ySecond;
        Rgba onTop;
    };
    const Case cases[] = {
        {205, 201, kRedPixel},    // same layer, the first is deeper
        {201, 205, kGreenPixel},  // same layer, the second is deeper
        {203, 203, kGreenPixel},  // equal depth: the higher number is drawn last
        {215, 209, kRedPixel},    // layers 11 and 10
    };
    addImage("red", 40, 40, kRed);
    addImage("green", 40, 40, kGreen);
    const int redLook = addCharacterDefinition("red", 1, 20, 40, 40);
    const int greenLook = addCharacterDefinition("green", 1, 20, 40, 40);
    for (const Case& c : cases) {
        engine.characters.clear();
        addCharacter(redLook, 200, c.yFirst, 1);
        addCharacter(greenLook, 205, c.ySecond, 1);
        draw();
        EXPECT_TRUE(nearRgb(pixel(210, 190), c.onTop)) << c.yFirst << " / " << c.ySecond;
    }
}

TEST_F(SpriteTest, LeftFacingCharacterIsMirroredUnlessItHasOwnLeftImages) {
    struct Case {
        int direction;
        bool ownLeftImages;
        Rgba left, right;
    };
    const Case cases[] = {
        {3, false, kRedPixel, kBluePixel},
        {4, false, kBluePixel, kRedPixel},
        {4, true, kRedPixel, kBluePixel},
    };
    // 20 x 10, red on the left half, anchored at the bottom centre.
    addImage("face", 20, 10, [](int x, int) { return x < 10 ? kRed : kBlue; });
    const int look = addCharacterDefinition("face", 3, 10, 10, 20);
    for (const Case& c : cases) {
        engine.characters.clear();
        engine.characterDefs[look].ownLeftImages = c.ownLeftImages;
        addCharacter(look, 100, 100, 3, c.direction);
        draw();
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " own left " << c.ownLeftImages);
        EXPECT_TRUE(nearRgb(pixel(95, 95), c.left));
        EXPECT_TRUE(nearRgb(pixel(105, 95), c.right));
    }
}

TEST_F(SpriteTest, CharacterIsScaledAboutItsAnchorByPerspective) {
    // Rows 0..20 with 0.05 a row: at depth 10 cells, half size.
    room().zoomTopRow = 0;
    room().zoomBottomRow = 20;
    room().zoomStep = 5;
    addImage("hero", 40, 40, kRed);
    Rroomchar& hero = addCharacter(addCharacterDefinition("hero", 1, 20, 40, 40), 300, 200, 1);
    draw();
    EXPECT_DOUBLE_EQ(hero.perspectiveScale, 0.5);
    // The feet stay at (300, 200); the picture is 20 x 20.
    EXPECT_TRUE(nearRgb(pixel(290, 180), kRedPixel));
    EXPECT_TRUE(nearRgb(pixel(309, 199), kRedPixel));
    EXPECT_TRUE(nearRgb(pixel(310, 190), kBlackPixel));
    EXPECT_TRUE(nearRgb(pixel(300, 179), kBlackPixel));
    EXPECT_TRUE(nearRgb(pixel(300, 200), kBlackPixel));
}

TEST_F(SpriteTest, FloorMirrorShowsTheReflectionOnlyInsideItsShape) {
    struct Case {
        int strength;
        Rgba reflection;
    };
    addImage("floor", 640, 480, kBlue);
    room().backgroundImage = "floor";
    addImage("hero", 20, 20, kRed);
    addCharacter(addCharacterDefinition("hero", 1, 10, 20, 20), 100, 200, 1);
    engine.render.fxShapesEnabled = true;
    Rfxshape& shape = room().fxShapes[1];
    shape.active = true;
    shape.kind = 0;
    shape.points = {0, 150, 95, 150, 95, 300, 0, 300};  // the floor left of x 95
    for (const Case& c : {Case{255, kRedPixel}, Case{128, {128, 0, 127, 255}}}) {
        shape.strength = c.strength;
        draw();
        SCOPED_TRACE(testing::Message() << "strength " << c.strength);
        // The character stands on y 180..199; its reflection hangs from y 196 to 215.
        EXPECT_TRUE(nearRgb(pixel(92, 190), kRedPixel));
        EXPECT_TRUE(nearRgb(pixel(92, 210), c.reflection, 2));
        EXPECT_TRUE(nearRgb(pixel(100, 210), kBluePixel));  // outside the shape
        EXPECT_TRUE(nearRgb(pixel(92, 220), kBluePixel));   // below the reflection
    }
}

// A wall mirror along row 5: a character at depth 7 shows its back view 2 x 2 rows
// behind the line; one standing in front of the mirror line (depth 3) is not reflected.
TEST_F(SpriteTest, WallMirrorShowsTheBackViewBehindItsLine) {
    addImage("wall", 640, 480, kBlue);
    room().backgroundImage = "wall";
    addImage("front", 20, 20, kRed);
    addImage("back", 20, 20, kGreen);
    const int look = addCharacterDefinition("front", 1, 10, 20, 20);
    Rcharacter& definition = engine.characterDefs[look];
    definition.frames[2].edit(1).image = "back";
    definition.anchors[2] = {10, 20};
    definition.mirrorAxisX[2] = 20;
    addCharacter(look, 300, 140, 1);  // stands on y 120..139
    addCharacter(look, 400, 60, 1);   // stands on y 40..59
    engine.render.fxShapesEnabled = true;
    Rfxshape& shape = room().fxShapes[2];
    shape.active = true;
    shape.kind = 1;
    shape.layer = 5;
    shape.shiftX = shape.shiftY = 0;
    shape.strength = 255;
    shape.points = {0, 0, 300, 0, 300, 150, 0, 150};  // the wall left of x 300
    draw();
    // Moved up by 2 x (7 - 5) cells: feet at y 60.
    EXPECT_TRUE(nearRgb(pixel(295, 50), kGreenPixel));
    EXPECT_TRUE(nearRgb(pixel(305, 50), kBluePixel));  // outside the shape
    EXPECT_TRUE(nearRgb(pixel(295, 30), kBluePixel));  // above the reflection
    EXPECT_TRUE(nearRgb(pixel(300, 130), kRedPixel));
    EXPECT_TRUE(nearRgb(pixel(400, 50), kRedPixel));
    shape.points = {0, 0, 640, 0, 640, 150, 0, 150};
    draw();
    EXPECT_TRUE(nearRgb(pixel(400, 130), kBluePixel)) << "in front of the mirror line: no reflection";
}

TEST_F(SpriteTest, UntrustedGameDataDrawsNothingWrongAndNeverCrashes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    addImage("wall", 640, 480, kBlue);
    room().backgroundImage = "wall";
    addImage("red", 10, 10, kRed);
    // Objects: unknown definition, states and frames out of range, images not loaded,
    // a cached slot far past the table.
    placeObject(99, 10, 10);
    placeObject(addObjectDefinition("red"), 10, 10).state = 11;
    placeObject(addObjectDefinition("red"), 10, 10).frame[1] = 200;
    placeObject(addObjectDefinition("missing"), 10, 10);
    const int stale = addObjectDefinition("red");
    engine.objects[stale].frames[1].edit(1).imageSlot = 1 << 30;
    placeObject(stale, 10, 10);
    placeObject(addObjectDefinition("red"), 10, 10, 1, -5);
    room().objectCount = 500;
    // Characters: unknown definition, states out of range, wild positions and scales.
    const int look = addCharacterDefinition("red", 1, 5, 10, 10);
    addCharacter(0, 10, 10, 1);
    addCharacter(look, 10, 10, 0);
    addCharacter(look, 10, 10, 99, 4);
    addCharacter(look, 1e30f, -1e30f, 1).remainderY = nan;
    addCharacter(look, 10, 10, 1).perspectiveScale = nan;
    Rroomchar& frozen = addCharacter(look, 10, 10, 1);
    frozen.scaleFrozen = true;
    frozen.perspectiveScale = 1e12;
    addCharacter(look, 10, 10, 1).frame[1] = 0;
    room().zoomTopRow = 1 << 30;
    room().zoomBottomRow = -(1 << 30);
    room().light = {999, -3, 255};
    // Mirrors with odd shapes.
    engine.render.fxShapesEnabled = true;
    room().fxShapes[1] = {true, true, 0, "", 99, 0, 0, -7, {}};
    room().fxShapes[2] = {true, true, 1, "", -4, 1 << 30, -(1 << 30), 0, {}};
    engine.cellSize = 0;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(nearRgb(pixel(600, 400), {0, 0, 255, 255}));

    engine.currentRoom = 5000;
    tick();
    EXPECT_TRUE(nearRgb(pixel(600, 400), kBlackPixel));
}

TEST(PerspectiveScale, ShrinksByOneStepPerRowAboveTheBottomRow) {
    struct Case {
        double depth;
        int zoomStep, percent;
        bool noZoom;
        double expected;
    };
    const Case cases[] = {
        {20, 3, 100, false, 1.0},                               // below the bottom row
        {15, 3, 100, false, 1.0},                               // on it
        {10, 3, 100, false, 0.85},                              // 5 rows above
        {12.5, 3, 100, false, 0.925}, {5, 3, 100, false, 0.7},  // the top row: smallest
        {0, 3, 100, false, 0.7},                                // above it: no smaller
        {10, 9, 100, false, 0.55},    {10, 1, 100, false, 0.95},
        {10, 0, 100, false, 0.85},  // unknown codes step 0.03
        {10, 12, 100, false, 0.85},   {10, 3, 50, false, 0.425},
        {20, 3, 50, false, 0.5},  // below the bottom row: the percent exactly
        {0, 3, 1, false, 0.05},   // never below 5 percent
        {10, 3, 50, true, 1.0},   // noZoom ignores the percent too
    };
    Rroom room;
    room.zoomTopRow = 5;
    room.zoomBottomRow = 15;
    Rcharacter look;
    for (const Case& c : cases) {
        room.zoomStep = c.zoomStep;
        look.noZoom = c.noZoom;
        EXPECT_NEAR(perspectiveScaleAt(room, look, c.percent, c.depth), c.expected, 1e-12)
            << "depth " << c.depth << " step " << c.zoomStep << " percent " << c.percent;
    }
}

TEST(DepthLayers, SceneRoundsHalvesDownMirrorsToEven) {
    struct Case {
        double depth;
        int scene, mirror;
    };
    for (const Case& c : {Case{2.5, 2, 2}, Case{2.51, 3, 3}, Case{0.2, 1, 1}, Case{3.5, 3, 4}, Case{-4, 1, 1},
                          Case{48.5, 48, 48}, Case{48.51, 49, 49}}) {
        EXPECT_EQ(sceneLayer(c.depth), c.scene) << c.depth;
        EXPECT_EQ(mirrorLayer(c.depth), c.mirror) << c.depth;
    }
}

TEST(MirrorState, SwapsDownAndUpKeepsSidesAndTalks) {
    struct Case {
        int state;
        bool ownLeftImages, talking;
        int expected;
    };
    const Case cases[] = {
        {1, false, false, 2},   {2, false, false, 1},  {5, false, false, 4}, {10, false, false, 11},
        {3, false, false, 3},   {3, true, false, 33},  {34, true, false, 6}, {34, false, false, 2},
        {16, false, false, 16}, {13, false, false, 2}, {2, false, true, 7},  {4, false, true, 11},
        {1, false, true, 2},  // talking view 8 has no picture: standing
        {3, false, true, 3},
    };
    Rcharacter look;
    look.frames[7].edit(1).image = "talk";
    look.frames[11].edit(1).image = "walktalk";
    for (const Case& c : cases) {
        look.ownLeftImages = c.ownLeftImages;
        Rroomchar character;
        character.animState = c.state;
        character.speechTicks = c.talking ? 10 : 0;
        EXPECT_EQ(mirrorState(look, character), c.expected)
            << "state " << c.state << " own left " << c.ownLeftImages << " talking " << c.talking;
    }
}

// Walking speed depends on the stored scale, so frames without pixels update it too, and
// only when a step ran since the last frame.
TEST(FrameState, PerspectiveScaleIsStoredEvenWithoutACanvas) {
    Engine engine;
    engine.gameWidth = 640;
    engine.gameHeight = 480;
    engine.cellSize = 20;
    engine.screenState = "voll";
    Rroom room;
    room.name = "hall";
    room.zoomTopRow = 0;
    room.zoomBottomRow = 20;
    room.zoomStep = 5;
    engine.rooms.add(std::move(room));
    Rcharacter look;
    look.name = "look";
    engine.characterDefs.add(std::move(look));
    for (const char* name : {"walker", "statue"}) {
        Rroomchar character;
        character.name = name;
        character.roomName = "hall";
        character.characterIndex = 1;
        character.y = 200;  // depth 10: half size
        engine.characters.add(std::move(character));
    }
    Rroomchar& walker = engine.characters[1];
    Rroomchar& statue = engine.characters[2];
    statue.scaleFrozen = true;
    startRendering(engine, nullptr);

    auto frame = [&] { finishFrame(engine, nullptr, renderFrame(engine, nullptr)); };
    frame();
    EXPECT_DOUBLE_EQ(walker.perspectiveScale, 0.5);
    EXPECT_DOUBLE_EQ(statue.perspectiveScale, 1.0);
    EXPECT_EQ(engine.render.frameParity, 1);

    walker.y = 300;  // depth 15
    frame();
    EXPECT_DOUBLE_EQ(walker.perspectiveScale, 0.5) << "no step ran since the last frame";
    ++engine.sim.stepCount;
    frame();
    EXPECT_DOUBLE_EQ(walker.perspectiveScale, 0.75);

    walker.y = 400;
    engine.screenState = "leer";
    ++engine.sim.stepCount;
    frame();
    EXPECT_DOUBLE_EQ(walker.perspectiveScale, 0.75) << "an empty screen draws no characters";
}

}  // namespace
}  // namespace tessaly::test
