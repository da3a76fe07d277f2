/*
 * Checks how the engine fills image slots. A named picture is looked up in the game's image pool,
 * taken from the temp folder or extracted from the gfx.dat zip, decoded, and uploaded as textures
 * to a recording canvas. The ImageSlots fixture builds an Engine around a temporary game folder,
 * that canvas and a message hook. makeGame fills the pool and writes gfx.dat; tests then call
 * loadimage, unloadImage or findImage and read slots, live and released textures and the console
 * log. Covered are shared slots for quoted and plain names, power-of-two tiling, extraction,
 * failure reports, reference counts, slot reuse, per-format transparency, PNG conversion, the hole
 * image and start-up preloading.
 */
#include "data/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <variant>

#include "archive/temp_folder.h"
#include "data/image_decode.h"
#include "gamebuilder/png_conversion.h"
#include "platform/impl/zip_archive.h"
#include "platform/impl/zip_writer.h"
#include "support/recording_canvas.h"
#include "world/lookup.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::filesBelow;
using test::TempFolder;
using Files = std::vector<std::string>;

using test::RecordingCanvas;

// A 24-bit bottom-up bitmap whose pixel (x, y) is colourOf(x, y).
std::string bitmap(int width, int height, uint32_t (*colourOf)(int, int)) {
    // BMP rows are padded to a multiple of 4 bytes. Width 3 gives 9 bytes, padded to 12; width
    // 1100 gives 3300, already aligned.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string pixels(size_t(rowBytes) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = colourOf(x, y);
            // Rows are stored bottom-up, so picture row y goes to stored row height - 1 - y. Bytes
            // go blue, green, red, which makes bits 0-7 of colourOf red and bits 16-23 blue.
            char* p = &pixels[size_t(height - 1 - y) * rowBytes + x * 3];
            p[0] = char(c >> 16), p[1] = char(c >> 8), p[2] = char(c);
        }
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    // 54 is the 14-byte file header plus the 40-byte info header; it is also the pixel data
    // offset.
    std::string out = "BM" + le32(uint32_t(54 + pixels.size())) + le32(0) + le32(54);
    // Info header: one plane, 24 bits a pixel, compression 0, then the pixel byte count.
    out += le32(40) + le32(width) + le32(height) + le16(1) + le16(24) + le32(0) + le32(uint32_t(pixels.size()));
    out += le32(2835) + le32(2835) + le32(0) + le32(0);
    return out + pixels;
}

// Each pixel carries its own position: red is x's low byte, green is y's low byte and blue is x's
// high byte. So pixel (1099, 599) reads (75, 87, 4).
uint32_t positionColour(int x, int y) { return uint32_t(x & 0xFF) | uint32_t(y & 0xFF) << 8 | uint32_t(x >> 8) << 16; }
uint32_t white(int, int) { return 0xFFFFFF; }

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TESSALY_FIXTURES) + "/images/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageSlots : public ::testing::Test {
protected:
    void SetUp() override {
        engine.paths = Paths::inGameFolder(game.path());
        engine.services.archive = &archive;
        engine.services.canvas = &canvas;
        // Reports are collected so tests can compare the exact messages. The temp folder is
        // created here so tests can place files in it directly.
        engine.services.errorMessage = [this](const std::string& message) { messages.push_back(message); };
        engine.archivePassword = "Gr33n-Tentacle";
        fs::create_directories(engine.paths.tempDir);
    }

    // Pool entries (name, extension) and the gfx.dat entries beside them.
    void makeGame(const std::vector<std::pair<std::string, std::string>>& pool, const std::vector<ZipEntry>& gfx) {
        for (const auto& [name, extension] : pool) engine.imagePool.add(name, extension);
        // The slot count is 10 plus the pool size. The archive is written with the engine's own
        // password so loadimage can open it; writeZip gives nullopt on success.
        engine.imageSlotCount = 10 + engine.imagePool.size();
        ASSERT_EQ(writeZip(engine.paths.dataDir / "gfx.dat", gfx, engine.archivePassword), std::nullopt);
    }

    // findImage gives the slot index, or -1 when the name is not loaded.
    const Rimages& slotOf(const std::string& name) { return engine.imageSlot(findImage(engine, name)); }
    // Looks up a tile's texture id among the canvas's live textures; at() throws if the texture
    // was released or never made.
    const RecordingCanvas::Texture& texture(const Rimages& image, int tile) {
        return canvas.live.at(image.tiles[tile]);
    }

    TempFolder game;
    ZipArchiveService archive;
    RecordingCanvas canvas;
    Engine engine;
    std::vector<std::string> messages;
};

TEST_F(ImageSlots, BothNameFormsShareOneSlotAndTheQuoteIsKept) {
    // The pool entry "Door" and the archive entry "DOOR.bmp" differ in case, yet the picture
    // loads. The quoted load comes first, so the slot keeps the quoted name; the plain load only
    // raises refCount to 2 and makes no second texture.
    makeGame({{"Door", "bmp"}}, {{"DOOR.bmp", bitmap(3, 2, white)}});
    createHoleImage(engine);
    loadimage(engine, "\"door");
    loadimage(engine, "door");

    const int slot = findImage(engine, "door");
    EXPECT_EQ(slot, 2) << "slot 1 holds the hole";
    EXPECT_EQ(findImage(engine, "\"door"), slot);
    EXPECT_EQ(engine.imageSlot(slot).name, "\"door");
    EXPECT_EQ(engine.imageSlot(slot).refCount, 2);
    EXPECT_EQ(canvas.live.size(), 2u) << "one texture for the hole, one for the door";
    EXPECT_TRUE(messages.empty());
}

TEST_F(ImageSlots, LargeImageIsCutIntoPowerOfTwoTiles) {
    makeGame({{"hall", "bmp"}}, {{"hall.bmp", bitmap(1100, 600, positionColour)}});
    loadimage(engine, "hall");

    const Rimages& hall = slotOf("hall");
    ASSERT_EQ(hall.width, 1100);
    EXPECT_EQ(hall.height, 600);
    ASSERT_EQ(hall.tileColumns, 3);
    ASSERT_EQ(hall.tileRows, 2);
    EXPECT_FALSE(hall.hasAlpha);
    // 1100 = 512 + 512 + 76 gives 3 columns and 600 = 512 + 88 gives 2 rows. The six textures go
    // row by row, with the partial tiles rounded up to 128; unused tile entries hold 0.
    const std::pair<int, int> textureSizes[] = {{512, 512}, {512, 512}, {128, 512}, {512, 128}, {512, 128}, {128, 128}};
    for (int tile = 0; tile < 6; ++tile) {
        SCOPED_TRACE("tile " + std::to_string(tile + 1));
        const auto& t = texture(hall, tile);
        EXPECT_EQ(std::make_pair(t.width, t.height), textureSizes[tile]);
        EXPECT_EQ(t.colourKey, std::nullopt);
    }
    EXPECT_EQ(hall.tiles[6], 0u);

    // Last column, second row: its first pixel is the image's (1024, 512), it is 76
    // pixels wide and the rest of its 128-pixel texture is clear.
    const TileGeometry geometry = tileGeometry(hall, 3, 2);
    // tileGeometry counts column and row from 1, so column 3 starts at 2 * 512.
    EXPECT_EQ(geometry.x, 1024);
    EXPECT_EQ(geometry.y, 512);
    EXPECT_EQ(geometry.width, 76);
    EXPECT_EQ(geometry.height, 88);
    EXPECT_EQ(geometry.textureWidth, 128);
    const auto& corner = texture(hall, 5);
    auto texel = [&](int x, int y) {
        const uint8_t* p = &corner.rgba[(size_t(y) * corner.width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // By positionColour, pixel (1024, 512) is red 0, green 0, blue 4. Past x 75 or y 87 the
    // texture is padding with alpha 0.
    EXPECT_EQ(texel(0, 0), (std::vector<int>{1024 & 0xFF, 512 & 0xFF, 4, 255}));
    EXPECT_EQ(texel(75, 87), (std::vector<int>{1099 & 0xFF, 599 & 0xFF, 4, 255}));
    EXPECT_EQ(texel(76, 0)[3], 0);
    EXPECT_EQ(texel(0, 88)[3], 0);
}

TEST(ImageTiles, LayoutIsCappedAtSixColumnsAndThreeRows) {
    struct Case {
        int width, height, columns, rows;
    };
    // 3073 by 1537 would need 7 by 4 tiles of 512 but is held to 6 by 3. With no canvas no texture
    // is made, so tiles[0] stays 0.
    const Case cases[] = {{1, 1, 1, 1}, {512, 512, 1, 1}, {513, 200, 2, 1}, {1100, 600, 3, 2}, {3073, 1537, 6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Engine engine;  // no canvas: the layout only
        Rimages slot;
        setSlotPicture(engine, slot, Picture{c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height * 4)},
                       std::nullopt, {});
        EXPECT_EQ(slot.tileColumns, c.columns);
        EXPECT_EQ(slot.tileRows, c.rows);
        EXPECT_EQ(slot.tiles[0], 0u);
    }
    // Texture sides are powers of two no smaller than 32: 1 → 32, 33 → 64, 76 → 128, 300 → 512.
    const std::pair<int, int> sizes[] = {{1, 32}, {32, 32}, {33, 64}, {76, 128}, {300, 512}, {512, 512}};
    for (const auto& [pixels, size] : sizes) EXPECT_EQ(textureSizeFor(pixels), size) << pixels;
}

TEST_F(ImageSlots, ExtractionPatternsFollowTheNameLength) {
    makeGame({{"door", "bmp"}, {"treehouse", "bmp"}}, {{"door.bmp", bitmap(1, 1, white)},
                                                       {"doormat.bmp", bitmap(1, 1, white)},
                                                       {"treehouse.bmp", bitmap(1, 1, white)},
                                                       {"treehorn.bmp", bitmap(1, 1, white)},
                                                       {"treehouse.jpg", "x"}});
    // The four-letter "door" extracts only door.bmp, not doormat.bmp. The nine-letter "treehouse"
    // also brings out treehorn.bmp, though not treehouse.jpg.
    loadimage(engine, "door");
    EXPECT_EQ(filesBelow(engine.paths.tempDir), (Files{"door.bmp"}));
    loadimage(engine, "treehouse");
    EXPECT_EQ(filesBelow(engine.paths.tempDir), (Files{"door.bmp", "treehorn.bmp", "treehouse.bmp"}));
    EXPECT_GT(findImage(engine, "treehouse"), 0);
    EXPECT_EQ(findImage(engine, "treehorn"), -1) << "extracted alongside, not loaded";
}

TEST_F(ImageSlots, FileAlreadyInTempIsUsedWithoutTheArchive) {
    makeGame({{"sign", "bmp"}}, {});
    test::writeText(engine.paths.tempDir / "SIGN.BMP", bitmap(2, 2, white));
    // With the archive service gone, only the upper-case file already in the temp folder can
    // supply the picture.
    engine.services.archive = nullptr;
    loadimage(engine, "sign");
    EXPECT_EQ(slotOf("sign").width, 2);
}

TEST_F(ImageSlots, MissingImageIsReportedOnceAndNotLoaded) {
    makeGame({{"ghost", "bmp"}}, {{"other.bmp", bitmap(1, 1, white)}});
    // "ghost" is in the pool but not the archive, and "phantom" is in neither. The plain and
    // quoted forms of ghost share one report, and nothing reaches the canvas.
    for (const char* name : {"ghost", "\"ghost", "ghost", "phantom"}) loadimage(engine, name);
    EXPECT_EQ(messages, (Files{"Loading Image ghost failed. Please restart Tessaly and recreate this game!",
                               "Loading Image phantom failed. Please restart Tessaly and recreate this game!"}));
    EXPECT_EQ(findImage(engine, "ghost"), -1);
    EXPECT_TRUE(canvas.live.empty());
}

TEST_F(ImageSlots, WithoutAMessageHookTheFailureGoesToTheConsole) {
    makeGame({}, {});
    engine.services.errorMessage = nullptr;
    // With no hook, the message goes to the console log behind a leading marker byte.
    loadimage(engine, "ghost");
    const auto& log = engine.konsole.log;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line == "\xA6Loading Image ghost failed. Please restart Tessaly and recreate this game!";
    }));
}

TEST_F(ImageSlots, UnloadingTheLastLoadFreesTheSlotAndItsTextures) {
    // 600 wide is two tile columns, 512 + 88, so two textures. The first unload only lowers
    // refCount from 2 to 1; the second frees the slot and releases both textures.
    makeGame({{"crate", "bmp"}, {"barrel", "bmp"}},
             {{"crate.bmp", bitmap(600, 10, white)}, {"barrel.bmp", bitmap(5, 5, white)}});
    loadimage(engine, "crate");
    loadimage(engine, "crate");
    const int slot = findImage(engine, "crate");
    const auto tiles = engine.imageSlot(slot).tiles;

    unloadImage(engine, slot);
    EXPECT_EQ(findImage(engine, "crate"), slot);
    EXPECT_TRUE(canvas.released.empty());

    unloadImage(engine, slot);
    EXPECT_EQ(findImage(engine, "crate"), -1);
    EXPECT_EQ(engine.imageSlot(slot).width, 0);
    EXPECT_EQ(engine.imageSlot(slot).refCount, 0);
    EXPECT_EQ(canvas.released, (std::set<TextureId>{tiles[0], tiles[1]}));

    unloadImage(engine, slot);  // nothing left to give back
    // -1 and 9999 are out of range; the slot checked below stays as it was.
    unloadImage(engine, -1);
    unloadImage(engine, 9999);
    EXPECT_EQ(engine.imageSlot(slot).refCount, 0);

    loadimage(engine, "barrel");
    EXPECT_EQ(findImage(engine, "barrel"), slot) << "the freed slot is the first empty one";
}

TEST_F(ImageSlots, WhenNoSlotIsFreeSlotZeroIsReplaced) {
    makeGame({{"a", "bmp"}, {"b", "bmp"}, {"c", "bmp"}},
             {{"a.bmp", bitmap(1, 1, white)}, {"b.bmp", bitmap(1, 1, white)}, {"c.bmp", bitmap(1, 1, white)}});
    // Three slots: 0, the hole in 1, and 2. Once they are taken a load goes to slot 0, which
    // findImage never searches. So loading "c" again puts it into slot 0 once more and releases
    // the texture slot 0 held.
    engine.imageSlotCount = 3;
    createHoleImage(engine);
    loadimage(engine, "a");
    loadimage(engine, "b");
    loadimage(engine, "c");
    EXPECT_EQ(engine.imageSlot(0).name, "c");
    EXPECT_EQ(findImage(engine, "c"), -1) << "slot 0 is not searched";

    const TextureId first = engine.imageSlot(0).tiles[0];
    loadimage(engine, "c");
    EXPECT_EQ(canvas.released, (std::set<TextureId>{first})) << "the replaced picture's texture is released";
}

TEST_F(ImageSlots, EachFormatGetsItsTransparency) {
    // Only the low 24 bits form the key, so TGA pictures are keyed by 0xFF00FF.
    engine.header.tgaColorKey = 0xFF00FF | (0x12 << 24);  // the top byte is not part of the key
    makeGame(
        {{"crate", "tga"}, {"window", "gif"}, {"glass", "pnj"}, {"wall", "bmp"}, {"photo", "jpg"}, {"splash", "png"}},
        {{"crate.tga", fixture("tga24.tga")},
         {"window.gif", fixture("gif_transparent.gif")},
         {"glass.pnj", fixture("jpeg_colour.jpg")},
         {"glass.pna", fixture("jpeg_grey.jpg")},
         {"wall.bmp", fixture("bmp24.bmp")},
         {"photo.jpg", fixture("jpeg_colour.jpg")},
         {"splash.png", fixture("png_rgb.png")}});
    struct Case {
        const char* name;
        bool hasAlpha;
        std::optional<Colour> key;
        int width;
    };
    // TGA takes the header key and GIF its own key. PNJ gets its opacity from the matching .pna
    // and has no key. BMP and JPG have neither. The JPEG-based pictures are 24 wide.
    const Case cases[] = {
        {"crate", true, 0xFF00FF, 5},     {"window", true, 0x404040, 5},      {"glass", true, std::nullopt, 24},
        {"wall", false, std::nullopt, 5}, {"photo", false, std::nullopt, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadimage(engine, c.name);
        const Rimages& image = slotOf(c.name);
        EXPECT_EQ(image.hasAlpha, c.hasAlpha);
        EXPECT_EQ(image.width, c.width);
        ASSERT_NE(image.tiles[0], 0u);
        EXPECT_EQ(texture(image, 0).colourKey, c.key);
    }

    // Opacity from the ".pna" grey levels 0, 200, 255 in three blocks; padding clear.
    const auto& glass = texture(slotOf("glass"), 0);
    // A 24 by 8 picture fits one 32 by 32 texture, and the opacity map covers the whole texture.
    ASSERT_EQ(glass.opacity.size(), size_t(32 * 32));
    const int levels[] = {0, 200, 255};
    // Index block * 8 + 4 is the middle of each block's top row. Index 24 is the first padding
    // column.
    for (int block = 0; block < 3; ++block) EXPECT_NEAR(glass.opacity[block * 8 + 4], levels[block], 3);
    EXPECT_EQ(glass.opacity[24], 0);
    EXPECT_TRUE(texture(slotOf("wall"), 0).opacity.empty());

    // A PNG in the pool gives a slot without tiles.
    const size_t textures = canvas.live.size();
    // The PNG still takes a slot with refCount 1, but it has no size and makes no texture.
    loadimage(engine, "splash");
    const Rimages& splash = slotOf("splash");
    EXPECT_EQ(splash.refCount, 1);
    EXPECT_EQ(splash.tileColumns, 0);
    EXPECT_EQ(splash.width, 0);
    EXPECT_EQ(canvas.live.size(), textures);
    // ... and says so once, however often the picture is asked for.
    const std::string said = std::string(1, kEngineMark) +
                             "Image splash.png has no pixels: only BMP, JPG, TGA, GIF and PNJ pictures are drawn.";
    // Unloading and loading again asks for the picture a second time, yet the console holds the
    // line once.
    unloadImage(engine, findImage(engine, "splash"));
    loadimage(engine, "splash");
    EXPECT_EQ(std::count(engine.konsole.log.begin(), engine.konsole.log.end(), said), 1);
}

// The packer stores PNG pictures in formats the loader draws; each comes out with the
// PNG's pixels and transparency.
TEST_F(ImageSlots, PackedPngPicturesKeepTheirPixelsAndTransparency) {
    engine.header.tgaColorKey = 0xFF00FF;  // the key is also an opaque pixel of png_clear
    struct Case {
        const char* name;
        const char* fixture;
        const char* extension;
        int colourTolerance;  // the colour part of a PNJ pair is a JPEG
    };
    const Case cases[] = {{"opaque", "png_rgb.png", "bmp", 0},
                          {"clear", "png_clear.png", "tga", 0},
                          {"graded", "png_rgba.png", "pnj", 12}};
    std::vector<std::pair<std::string, std::string>> pool;
    std::vector<ZipEntry> gfx;
    for (const Case& c : cases) {
        // The packer picks the stored format from the PNG: bmp for the opaque one, tga for the one
        // with clear pixels, and pnj for graded alpha.
        auto converted = convertPng(fixture(c.fixture), uint32_t(engine.header.tgaColorKey));
        ASSERT_TRUE(std::holds_alternative<ConvertedPicture>(converted)) << c.fixture;
        const ConvertedPicture& picture = std::get<ConvertedPicture>(converted);
        EXPECT_EQ(picture.extension, c.extension);
        pool.emplace_back(c.name, picture.extension);
        gfx.push_back({std::string(c.name) + "." + picture.extension, picture.bytes});
        // Any opacity is stored as "name.pna" beside the colour picture.
        if (!picture.opacity.empty()) gfx.push_back({std::string(c.name) + ".pna", picture.opacity});
    }
    makeGame(pool, gfx);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = fixture(c.fixture);
        const auto source = decodePng(Bytes(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
        ASSERT_TRUE(source);
        loadimage(engine, c.name);
        const Rimages& image = slotOf(c.name);
        ASSERT_EQ(image.width, source->width);
        ASSERT_EQ(image.height, source->height);
        const auto& drawn = texture(image, 0);
        for (int y = 0; y < source->height; ++y)
            for (int x = 0; x < source->width; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                const uint8_t* want = &source->rgba[(size_t(y) * source->width + x) * 4];
                const size_t texel = size_t(y) * drawn.width + x;
                const uint8_t* got = &drawn.rgba[texel * 4];
                // The drawn alpha is rebuilt from the texture: 0 where the colour, packed with red
                // in the low byte, equals the key. Where an opacity map exists, its value is used
                // instead.
                const Colour rgb = got[0] | got[1] << 8 | got[2] << 16;
                int alpha = 255;
                if (drawn.colourKey && rgb == *drawn.colourKey) alpha = 0;
                if (!drawn.opacity.empty()) alpha = drawn.opacity[texel];
                EXPECT_NEAR(alpha, want[3], 2);
                // Colour is not compared where the PNG is fully clear.
                if (want[3] == 0) continue;
                // The opaque pixel of the key colour is moved one step of blue.
                const int blueShift = drawn.colourKey && want[0] == 255 && want[1] == 0 && want[2] == 255 ? 1 : 0;
                EXPECT_NEAR(got[0], want[0], c.colourTolerance);
                EXPECT_NEAR(got[1], want[1], c.colourTolerance);
                // An opaque (255, 0, 255) is therefore expected with blue 254, which keeps it from
                // matching the key.
                EXPECT_NEAR(got[2], want[2] - blueShift, c.colourTolerance);
            }
    }
    // Input that is not a PNG yields the string alternative instead of a picture.
    EXPECT_TRUE(std::holds_alternative<std::string>(convertPng("not a picture", 0)));
}

TEST_F(ImageSlots, HoleImageIsSlotOneWithItsGreyKeyedOut) {
    // The hole is a 256 by 256 picture in slot 1 under a doubly quoted name. It is black at the
    // corner and grey 64 in the middle, and it is keyed on 0x404040.
    createHoleImage(engine);
    EXPECT_EQ(findImage(engine, "\"\"hole\"\""), 1);
    const Rimages& hole = engine.imageSlot(1);
    EXPECT_EQ(hole.name, "\"\"hole\"\"");
    EXPECT_EQ(hole.refCount, 1);
    EXPECT_EQ(hole.width, 256);
    EXPECT_EQ(hole.height, 256);
    const auto& t = texture(hole, 0);
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.colourKey, Colour{0x404040});
    EXPECT_EQ(std::vector<int>(t.rgba.begin(), t.rgba.begin() + 3), (std::vector<int>{0, 0, 0}))
        << "the corner is black";
    const size_t centre = (128 * 256 + 128) * 4;
    EXPECT_EQ(t.rgba[centre], 64) << "the middle is the transparent hole";

    // Loading it by name reuses slot 1 and raises refCount to 2.
    loadimage(engine, "\"\"hole\"\"");
    EXPECT_EQ(hole.refCount, 2);
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

TEST_F(ImageSlots, StartUpPreloadsCursorsAndInterfaceRoomsToStay) {
    const std::string picture = bitmap(2, 2, white);
    // Preloading covers the cursor image, the images of objects placed in the taskbar room, and
    // that room's background. The header's "TaskBar" finds the room named "taskbar", and the coin
    // room name matches no room.
    makeGame({{"arrow", "bmp"}, {"bar", "bmp"}, {"button", "bmp"}, {"glow", "bmp"}, {"hallbg", "bmp"}},
             {{"arrow.bmp", picture}, {"bar.bmp", picture}, {"button.bmp", picture}, {"glow.bmp", picture},
              {"hallbg.bmp", picture}});
    engine.mouse.images[1][1] = "arrow";
    engine.objects.add();
    engine.objects[1].name = "knob";
    // Frame 2, entry 3 of object 1 names both pictures, and the object is placed in the taskbar
    // room below.
    engine.objects[1].frames[2].edit(3).image = "button";
    engine.objects[1].frames[2].edit(3).image2 = "glow";
    for (const char* name : {"hall", "taskbar"}) {
        Rroom room;
        room.name = name;
        room.backgroundImage = std::string(name) == "hall" ? "hallbg" : "bar";
        engine.rooms.add(std::move(room));
    }
    Rroomobj knob;
    knob.name = "knob";
    knob.objectIndex = 1;
    engine.rooms[2].objects.push_back(knob);
    engine.taskbarEnabled = true;
    engine.header.taskbarRoomName = "TaskBar";
    engine.header.coinEnabled = true;
    engine.header.coinRoomName = "nowhere";

    preloadGameImages(engine);

    for (const char* kept : {"arrow", "bar", "button", "glow"}) {
        SCOPED_TRACE(kept);
        ASSERT_GT(findImage(engine, kept), 0);
        EXPECT_EQ(slotOf(kept).name, std::string("\"") + kept);  // kept over room changes
    }
    EXPECT_EQ(findImage(engine, "hallbg"), -1);  // an ordinary room loads its own pictures
    // Rooms count from 1, so taskbar, the second room added, is 2. The missing coin room gives -1
    // and switches the coin off.
    EXPECT_EQ(engine.taskbarRoom, 2);
    EXPECT_EQ(engine.overlayRoom, -1);
    EXPECT_EQ(engine.coinRoom, -1);
    EXPECT_FALSE(engine.header.coinEnabled);  // the coin room does not exist
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace tessaly
