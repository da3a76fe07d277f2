/*
 * Loads named images into the engine's image slots and uploads them as textures. loadimage reuses
 * a slot that already holds the name and counts another reference. Otherwise it extracts the file
 * from gfx.dat into the temp directory, decodes it by the extension mediaExtension gives, and
 * setSlotPicture cuts the picture into kTileSize tiles, each uploaded to a power-of-two texture.
 * unloadImage drops a reference and frees the tiles at zero. Slot numbers map to imageSlots[slot +
 * 1], and a leading double quote in a requested name is stored as part of the slot name.
 */
#include "data/images.h"

#include <algorithm>
#include <cstring>

#include "data/media.h"
#include "platform/files.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// What a decoder hands to loadimage. No picture means decoding failed, colourKey is the RGB to key
// out, opacity is one byte a pixel or empty, and hasAlpha is copied into the slot.
struct DecodedImage {
    std::optional<Picture> picture;
    std::optional<Colour> colourKey;
    std::vector<uint8_t> opacity;
    bool hasAlpha = false;
};

// nullopt when resolveInside yields no path or the name is not a regular file there.
std::optional<fs::path> fileInTemp(const Engine& engine, const std::string& fileName) {
    auto path = resolveInside(engine.paths.tempDir, fileName);
    if (!path || !fs::is_regular_file(*path)) return std::nullopt;
    return path;
}

std::optional<Picture> decodeFile(const fs::path& file, std::optional<Picture> (*decode)(Bytes)) {
    auto bytes = readImageFile(file);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
}

// Pictures without transparency.
DecodedImage opaque(std::optional<Picture> picture) {
    DecodedImage result;
    result.picture = std::move(picture);
    return result;
}

DecodedImage decodeBmpFile(const Engine&, const fs::path& file) { return opaque(decodeFile(file, decodeBmp)); }
DecodedImage decodeJpegFile(const Engine&, const fs::path& file) { return opaque(decodeFile(file, decodeJpeg)); }

// TGA pictures are always keyed with the low 24 bits of the header's tgaColorKey and marked as
// having alpha.
DecodedImage decodeTgaFile(const Engine& engine, const fs::path& file) {
    return {loadTgaFile(file), static_cast<Colour>(engine.header.tgaColorKey) & 0xFFFFFF, {}, true};
}

// hasAlpha follows whether the GIF had a transparent colour.
DecodedImage decodeGifFile(const Engine&, const fs::path& file) {
    auto bytes = readImageFile(file);
    if (!bytes) return {};
    auto gif = decodeGif(*bytes);
    if (!gif) return {};
    bool keyed = gif->colourKey.has_value();
    return {std::move(gif->picture), gif->colourKey, {}, keyed};
}

// Colour from the ".pnj" JPEG, opacity from the ".pna" JPEG beside it.
DecodedImage decodePnjFile(const Engine& engine, const fs::path& file) {
    // The .pna partner is optional. When it is missing or undecodable, opacityFromBlue gets an
    // empty picture and every pixel stays opaque.
    DecodedImage result{decodeFile(file, decodeJpeg), std::nullopt, {}, true};
    if (!result.picture) return result;
    std::string opacityName = file.filename().string();
    // kFormats sends only the .pnj extension here, so the last four characters are that extension,
    // and "door.pnj" becomes "door.pna".
    opacityName.replace(opacityName.size() - 4, 4, ".pna");
    std::optional<Picture> opacity;
    if (auto opacityFile = fileInTemp(engine, opacityName)) opacity = decodeFile(*opacityFile, decodeJpeg);
    result.opacity = opacityFromBlue(*result.picture, opacity ? *opacity : Picture{});
    return result;
}

struct ImageFormat {
    const char* extension;
    DecodedImage (*decode)(const Engine&, const fs::path&);
};

// Any other extension (PNG included) decodes nothing: the slot gets no tiles.
constexpr ImageFormat kFormats[] = {
    {".bmp", decodeBmpFile}, {".jpg", decodeJpegFile}, {".tga", decodeTgaFile},
    {".gif", decodeGifFile}, {".pnj", decodePnjFile},
};

// Exact, case-sensitive match. nullptr sends loadimage down the path that fills the slot with an
// empty picture.
const ImageFormat* formatOf(std::string_view extension) {
    for (const ImageFormat& format : kFormats)
        if (extension == format.extension) return &format;
    return nullptr;
}

// Slots 1..imageSlotCount that exist so far; slots past the table are empty.
int searchedSlots(const Engine& engine) {
    // Slot n sits at index n + 1, so the highest slot the table holds is its size minus 2. For
    // example, 50 entries with imageSlotCount 100 search slots 1 to 48.
    return std::min(engine.imageSlotCount, static_cast<int>(engine.imageSlots.size()) - 2);
}

// The slot holding name (already without its quote) or the quote followed by it.
int loadedSlot(const Engine& engine, std::string_view name) {
    // A stored "\"door" matches the request "door", because it is one character longer, starts
    // with the quote and ends with the name.
    for (int slot = 1; slot <= searchedSlots(engine); ++slot) {
        const std::string& stored = engine.imageSlots[static_cast<size_t>(slot + 1)].name;
        if (stored.empty()) continue;
        if (stored == name || (stored.size() == name.size() + 1 && stored.front() == '"' && stored.ends_with(name)))
            return slot;
    }
    return -1;
}

// The first empty slot among 1..imageSlotCount, else 0.
int freeSlot(const Engine& engine) {
    const int existing = searchedSlots(engine);
    for (int slot = 1; slot <= existing; ++slot)
        if (engine.imageSlots[static_cast<size_t>(slot + 1)].name.empty()) return slot;
    // If none of the existing slots is empty, the next slot past them is used while it stays
    // within imageSlotCount. For example, 48 full slots with a count of 100 give 49, and reaching
    // the count gives 0. max keeps a negative existing from yielding a slot below 1.
    return existing < engine.imageSlotCount ? std::max(existing + 1, 1) : 0;
}

// "treehouse" -> "treeho*.png"; names of up to four characters are taken whole.
std::string extractionPattern(const std::string& name, const std::string& extension) {
    // A five-character name keeps two characters, so "abcde" gives "ab*" plus the extension.
    if (name.size() <= 4) return name + extension;
    return name.substr(0, name.size() - 3) + "*" + extension;
}

// A file already in the temp directory is used without extraction. Otherwise extraction from
// gfx.dat is tried, with the .pna partner for .pnj, and the temp directory is checked again, so
// nullopt means the file is still absent.
std::optional<fs::path> extractImageFile(Engine& engine, const std::string& name, const std::string& extension) {
    const std::string fileName = name + extension;
    if (auto file = fileInTemp(engine, fileName)) return file;
    extractMedia(engine, "gfx.dat", extractionPattern(name, extension));
    if (extension == ".pnj") extractMedia(engine, "gfx.dat", extractionPattern(name, ".pna"));
    return fileInTemp(engine, fileName);
}

// Textures are released only while a canvas exists, but tile ids are zeroed either way, so a later
// call releases nothing twice.
void releaseTiles(Engine& engine, Rimages& image) {
    for (unsigned& tile : image.tiles) {
        if (tile && engine.services.canvas) engine.services.canvas->releaseTexture(tile);
        tile = 0;
    }
    image.tileColumns = image.tileRows = 0;
}

// Rounds pixels / kTileSize up and caps the result at most. 0 pixels give 0 tiles, and kTileSize +
// 1 pixels give 2.
int tileCount(int pixels, int most) { return std::min(most, (pixels + kTileSize - 1) / kTileSize); }

// Copies one tile into a texture-sized buffer; the padding gets the colour key (so it is
// keyed out) or zero alpha, and zero opacity.
TextureId uploadTile(Canvas& canvas, const Picture& picture, const TileGeometry& tile, std::optional<Colour> colourKey,
                     const std::vector<uint8_t>& opacity) {
    // The texture is at least the tile's size, so padding texels beyond tile.width and tile.height
    // keep the initial fill. Picture rows are copied into the texture's top-left, and opacity rows
    // likewise when there are any.
    const size_t texels = size_t(tile.textureWidth) * tile.textureHeight;
    std::vector<uint8_t> rgba(texels * 4, 0);
    // Key bytes go red, green, blue from the low byte, the same packing decodeGif uses.
    if (colourKey)
        for (size_t i = 0; i < texels; ++i)
            for (int channel = 0; channel < 3; ++channel) rgba[i * 4 + channel] = uint8_t(*colourKey >> (8 * channel));
    // An opacity plane exists only when the picture has opacity, and its padding is zero.
    std::vector<uint8_t> alpha(opacity.empty() ? 0 : texels, 0);
    for (int row = 0; row < tile.height; ++row) {
        const size_t from = size_t(tile.y + row) * picture.width + tile.x;
        const size_t to = size_t(row) * tile.textureWidth;
        std::memcpy(&rgba[to * 4], &picture.rgba[from * 4], size_t(tile.width) * 4);
        if (!alpha.empty()) std::memcpy(&alpha[to], &opacity[from], size_t(tile.width));
    }
    PixelData pixels{tile.textureWidth, tile.textureHeight, rgba.data()};
    return canvas.createTexture(pixels, colourKey, alpha.empty() ? nullptr : alpha.data());
}

// The built-in hole: a black square with a round hole of the transparent grey, the
// mask the circle screen change closes in with.
Picture holePicture() {
    // Pixels whose centre lies within 124 of (127.5, 127.5) get level 64 (0x40), and the rest stay
    // black, all opaque. The corner (0, 0) is 32512.5 squared units away, beyond 15376, so it is
    // black. createHoleImage's key 0x404040 then clears the grey circle.
    constexpr int kSize = 256;
    Picture picture{kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize * 4)};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double dx = x - 127.5, dy = y - 127.5, distance = dx * dx + dy * dy;
            const uint8_t level = distance < 124.0 * 124.0 ? 64 : 0;
            uint8_t* p = &picture.rgba[(size_t(y) * kSize + x) * 4];
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    return picture;
}

}  // namespace

// The smallest power of two from 32 upward that holds pixels, never growing past kTileSize. 0 and
// 10 give 32, and 100 gives 128 when kTileSize is at least 128.
int textureSizeFor(int pixels) {
    int size = 32;
    while (size < pixels && size < kTileSize) size *= 2;
    return size;
}

// Columns and rows count from 1. The last tile is clipped to the picture, and a tile starting past
// it gets width or height 0.
TileGeometry tileGeometry(const Rimages& image, int column, int row) {
    TileGeometry tile;
    tile.x = (column - 1) * kTileSize;
    tile.y = (row - 1) * kTileSize;
    tile.width = std::clamp(image.width - tile.x, 0, kTileSize);
    tile.height = std::clamp(image.height - tile.y, 0, kTileSize);
    tile.textureWidth = textureSizeFor(tile.width);
    tile.textureHeight = textureSizeFor(tile.height);
    return tile;
}

// Old tiles are released first. Size and tile counts are set even without a canvas, and only
// texture creation is skipped then. Tiles are stored row by row in slot.tiles, and an empty
// picture gives no tiles.
void setSlotPicture(Engine& engine, Rimages& slot, const Picture& picture, std::optional<Colour> colourKey,
                    const std::vector<uint8_t>& opacity) {
    releaseTiles(engine, slot);
    slot.width = picture.width;
    slot.height = picture.height;
    slot.tileColumns = tileCount(picture.width, kMaxTileColumns);
    slot.tileRows = tileCount(picture.height, kMaxTileRows);
    if (!engine.services.canvas) return;
    for (int row = 1; row <= slot.tileRows; ++row)
        for (int column = 1; column <= slot.tileColumns; ++column)
            slot.tiles[size_t((row - 1) * slot.tileColumns + column - 1)] =
                uploadTile(*engine.services.canvas, picture, tileGeometry(slot, column, row), colourKey, opacity);
}

void loadimage(Engine& engine, std::string_view requested) {
    const bool quoted = !requested.empty() && requested.front() == '"';
    const std::string name(quoted ? requested.substr(1) : requested);
    // A name already loaded in either form only gains a reference, and the stored form, quoted or
    // not, stays as it was.
    if (int slot = loadedSlot(engine, name); slot > 0) {
        ++engine.imageSlot(slot).refCount;
        return;
    }
    const int slotNumber = freeSlot(engine);
    const std::string extension = mediaExtension(engine, MediaPool::images, name);
    auto file = extractImageFile(engine, name, extension);
    if (!file) {
        // Each failing name is reported once, tracked through reportedImageFailures.
        if (engine.reportedImageFailures.insert(name).second)
            reportError(engine, "Loading Image " + name + " failed. Please restart Tessaly and recreate this game!");
        return;
    }

    Rimages& slot = engine.imageSlot(slotNumber);
    slot.hasAlpha = false;
    slot.refCount = 1;
    DecodedImage decoded;
    // An extension with no decoder leaves decoded empty, so the slot ends with size 0 and no tiles
    // but still gets the name and a reference.
    if (const ImageFormat* format = formatOf(extension)) {
        decoded = format->decode(engine, *file);
        if (!decoded.picture)
            consoleLog(engine, std::string(1, kEngineMark) + "Image " + name + extension + " could not be decoded.");
    }
    slot.hasAlpha = decoded.hasAlpha;
    setSlotPicture(engine, slot, decoded.picture ? *decoded.picture : Picture{}, decoded.colourKey, decoded.opacity);
    // The name is set last, with the quote restored for quoted requests, so loadedSlot finds it
    // next time.
    slot.name = quoted ? "\"" + name : name;
}

// Accepts slot numbers -1 up to imageSlots.size() - 2. A slot without references is left alone.
// Otherwise its name, tiles and width are cleared only when the count reaches zero.
void unloadImage(Engine& engine, int slot) {
    if (slot < -1 || slot + 1 >= static_cast<int>(engine.imageSlots.size())) return;
    Rimages& image = engine.imageSlot(slot);
    if (image.refCount <= 0 || --image.refCount > 0) return;
    image.name.clear();
    releaseTiles(engine, image);
    image.width = 0;
}

void createHoleImage(Engine& engine) {
    Rimages& slot = engine.imageSlot(kHoleImageSlot);
    slot.name = kHoleImageName;
    slot.refCount = 1;
    slot.hasAlpha = true;
    setSlotPicture(engine, slot, holePicture(), Colour{0x404040}, {});
}

// Names, sizes and reference counts stay; only textures and tile counts are reset.
void releaseAllImageTextures(Engine& engine) {
    for (Rimages& image : engine.imageSlots) releaseTiles(engine, image);
}

namespace {

// The double-quote prefix keeps an image loaded over room changes.
void preloadKept(Engine& engine, const std::string& name) {
    if (!name.empty()) loadimage(engine, "\"" + name);
}

// Index of the named interface room after preloading its pictures; -1 when unnamed or
// missing.
int preloadInterfaceRoom(Engine& engine, const std::string& name) {
    // Rooms are found by lowercased name, and an index below 1 counts as missing.
    if (name.empty()) return -1;
    const int index = engine.rooms.find(toLower(name));
    if (index < 1) return -1;
    const Rroom& room = engine.rooms[index];
    preloadKept(engine, room.backgroundImage);
    // Only named objects with a valid definition count, and each stored frame of every state loads
    // both of its images.
    for (const Rroomobj& object : room.objects) {
        if (object.name.empty() || !engine.objects.valid(object.objectIndex)) continue;
        const Robj& definition = engine.objects[object.objectIndex];
        for (const auto& state : definition.frames)
            for (int n = 1; n <= state.stored(); ++n) {
                preloadKept(engine, state.at(n).image);
                preloadKept(engine, state.at(n).image2);
            }
    }
    return index;
}

}  // namespace

// The overlay image loads only while it is shown, and the taskbar and coin rooms only when
// enabled. A coin room that is not found switches coin off in the header. The interface room is
// always looked up and gives -1 when unnamed.
void preloadGameImages(Engine& engine) {
    if (engine.textmode.overlayShown) preloadKept(engine, engine.textmode.overlayImage);
    for (const auto& cursor : engine.mouse.images)
        for (const std::string& image : cursor) preloadKept(engine, image);
    const GameHeader& h = engine.header;
    engine.taskbarRoom = engine.taskbarEnabled ? preloadInterfaceRoom(engine, h.taskbarRoomName) : -1;
    engine.coinRoom = h.coinEnabled ? preloadInterfaceRoom(engine, h.coinRoomName) : -1;
    if (engine.coinRoom < 1) engine.header.coinEnabled = false;
    engine.overlayRoom = preloadInterfaceRoom(engine, h.interfaceRoomName);
}

}  // namespace tessaly
