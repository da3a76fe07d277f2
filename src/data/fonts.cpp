#include "data/fonts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/image_decode.h"
#include "data/media.h"
#include "platform/archive.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "world/lookup.h"
#include "world/text.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

// A description is a few hundred short lines; anything far larger is not one.
constexpr std::uintmax_t kMaxDescriptionBytes = 64 * 1024;
// Five layout numbers followed by one width for each of the characters 32..255.
constexpr int kDescriptionNumbers = 5 + 224;
constexpr int kMaxAdvance = 1024;

using Failure = std::optional<std::string>;

// What start-up calls a file in its messages: its place in the game folder.
std::string inData(const std::string& name) { return "data\\" + name; }
std::string inTemp(const std::string& name) { return "data\\temp\\" + name; }
std::string notFound(const std::string& shownName) { return shownName + " could not be found!"; }

// A name that resolves outside the folder, or to something that is not a regular file, counts as
// missing.
std::optional<fs::path> fileIn(const fs::path& dir, const std::string& name) {
    auto path = resolveInside(dir, name);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec) || !isInside(dir, *path)) return std::nullopt;
    return path;
}

// Extracts every entry of an archive of the data or temp folder into the temp folder.
Failure extractAll(Engine& engine, const fs::path& dir, const std::string& name, const std::string& shownName) {
    auto archive = fileIn(dir, name);
    if (!archive) return notFound(shownName);
    if (!engine.services.archive) return shownName + ": no archive service";
    ExtractResult result = engine.services.archive->extract(*archive, {"*"}, engine.paths.tempDir,
                                                            engine.archivePassword, mediaExtractLimits(name));
    // Refused entries are only logged; the extraction result alone decides success.
    for (const std::string& entry : result.refused)
        consoleLog(engine, std::string(1, kEngineMark) + "Entry '" + entry + "' of " + name +
                               " refused: it would leave the temp folder");
    if (!result.ok) return result.error.empty() ? shownName + " could not be extracted" : result.error;
    return std::nullopt;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

std::optional<std::string> readSmallFile(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // A file over the bound is treated like one that cannot be read.
    if (ec || size > kMaxDescriptionBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 256 x 256 picture of the bitmap's top-left part (padding transparent), so that
// cells are found at the same place whatever size the bitmap has.
Picture onTextureGrid(const Picture& picture, const std::vector<uint8_t>& opacity) {
    // Bitmaps larger than the grid are cropped to their top-left part; smaller ones leave the rest
    // of the grid transparent black.
    constexpr int side = Rfont::kTextureSize;
    Picture grid{side, side, std::vector<uint8_t>(size_t(side) * side * 4, 0)};
    const int width = std::min(picture.width, side), height = std::min(picture.height, side);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The opacity vector has one value per pixel, the RGBA data four bytes per pixel.
            // Example: pixel (2, 1) of a 10-wide bitmap is 12, its colour bytes start at 48 and
            // land at grid byte (256 + 2) * 4 = 1032.
            const size_t from = size_t(y) * size_t(picture.width) + size_t(x);
            const size_t to = (size_t(y) * side + size_t(x)) * 4;
            std::copy_n(picture.rgba.begin() + std::ptrdiff_t(from * 4), 3, grid.rgba.begin() + std::ptrdiff_t(to));
            grid.rgba[to + 3] = opacity[from];
        }
    return grid;
}

std::optional<Picture> readBitmap(const fs::path& dir, const std::string& name) {
    auto file = fileIn(dir, name);
    if (!file) return std::nullopt;
    auto bytes = readImageFile(*file);
    if (!bytes) return std::nullopt;
    return decodeBmp(*bytes);
}

// The glyph texture from a colour bitmap and its opacity bitmap (the same name with
// "al" for "bm"); 0 when either is missing or cannot be decoded.
TextureId loadGlyphTexture(Engine& engine, const std::string& colourName) {
    std::string opacityName = colourName;
    // The last ".bm" becomes ".al": "font1.bm3" gives "font1.al3".
    opacityName.replace(opacityName.rfind(".bm"), 3, ".al");
    auto colour = readBitmap(engine.paths.tempDir, colourName);
    // The opacity bitmap is only read when the colour bitmap decoded.
    auto opacity = colour ? readBitmap(engine.paths.tempDir, opacityName) : std::nullopt;
    if (!colour || !opacity) return 0;
    const Picture grid = onTextureGrid(*colour, opacityFromBlue(*colour, *opacity));
    return engine.services.canvas->createTexture({grid.width, grid.height, grid.rgba.data()});
}

// Reads the description and, with a canvas, the glyph textures of one font.
Failure loadFont(Engine& engine, Rfont& font, const std::string& descriptionName, const std::string& bitmapPrefix) {
    auto file = fileIn(engine.paths.tempDir, descriptionName);
    if (!file) return notFound(inTemp(descriptionName));
    auto text = readSmallFile(*file);
    if (!text) return inTemp(descriptionName) + " could not be read!";
    std::string error;
    auto parsed = parseFontDescription(*text, error);
    if (!parsed) return inTemp(descriptionName) + ": " + error;
    // The assignment below replaces the whole font, so the fade ticks the caller set are saved and
    // put back around it.
    const int fadeTicks = font.fadeTicks;
    font = *parsed;
    font.fadeTicks = fadeTicks;
    font.glyphBitmapPrefix = bitmapPrefix;
    // Without a canvas the font is never pending, so makeGlyphTextures leaves it without textures.
    font.glyphTexturesPending = engine.services.canvas != nullptr;
    return std::nullopt;
}

// Example: font 3 gives "003", so archive "font.003", description "fontdata.003" and bitmaps
// "font3.bm1", "font3.bm2" and so on.
std::string fontNumber(int n) { return "00" + std::to_string(n); }

Failure loadGameFonts(Engine& engine) {
    if (engine.fontCount < 1) return std::nullopt;  // a game without fonts needs no fonts.dat
    if (auto failure = extractAll(engine, engine.paths.dataDir, "fonts.dat", inData("fonts.dat"))) return failure;
    for (int n = 1; n <= engine.fontCount; ++n) {
        const std::string archive = "font." + fontNumber(n);
        // Each font's archive is one of the entries of fonts.dat, so it is taken from the temp
        // folder and extracted into that same folder.
        if (auto failure = extractAll(engine, engine.paths.tempDir, archive, inTemp(archive))) return failure;
        Rfont& font = engine.text.fonts[n];
        font.fadeTicks = engine.header.fontFadeTicks[n];
        if (auto failure = loadFont(engine, font, "fontdata." + fontNumber(n), "font" + std::to_string(n)))
            return failure;
    }
    return std::nullopt;
}

Failure loadBuiltinFont(Engine& engine) {
    if (auto failure = extractAll(engine, engine.paths.dataDir, "font.dat", inData("font.dat"))) return failure;
    Rfont& font = engine.text.fonts[kBuiltinFont];
    font.fadeTicks = 0;
    if (auto failure = loadFont(engine, font, "fontdata.sta", "fontsta")) return failure;
    // The static line height is the built-in font's cell height less 2, e.g. 14 for a 16-pixel
    // cell.
    engine.text.staticLineHeight = font.cellHeight - 2;
    return std::nullopt;
}

}  // namespace

std::optional<Rfont> parseFontDescription(std::string_view text, std::string& error) {
    std::vector<int> numbers;
    int lineNumber = 0;
    // Reading stops as soon as 229 numbers are in; any further lines are ignored.
    while (!text.empty() && int(numbers.size()) < kDescriptionNumbers) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline is still read; the text is then empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        int value = 0;
        if (!tryParseInt(trimView(line), value)) {
            error = "line " + std::to_string(lineNumber) + ": '" + trim(line) + "' is not a number";
            return std::nullopt;
        }
        numbers.push_back(value);
    }
    if (int(numbers.size()) < kDescriptionNumbers) {
        error = "ends after " + std::to_string(numbers.size()) + " of its " + std::to_string(kDescriptionNumbers) +
                " numbers";
        return std::nullopt;
    }
    Rfont font;
    font.textureCount = numbers[0];
    font.cellWidth = numbers[1];
    font.cellHeight = numbers[2];
    font.metric4 = numbers[3];
    font.metric5 = numbers[4];
    constexpr int side = Rfont::kTextureSize;
    // The texture count must be 0..kMaxTextures, the cell sizes 1..256 and the other two metrics
    // 0..256; anything else rejects the whole text.
    if (!inRange(font.textureCount, 0, Rfont::kMaxTextures) || !inRange(font.cellWidth, 1, side) ||
        !inRange(font.cellHeight, 1, side) || !inRange(font.metric4, 0, side) || !inRange(font.metric5, 0, side)) {
        error = "the first five numbers are not a font's layout";
        return std::nullopt;
    }
    for (size_t i = 0; i < font.charWidths.size(); ++i) {
        const int width = numbers[5 + i];
        if (!inRange(width, 0, kMaxAdvance)) {
            error = "line " + std::to_string(6 + i) + ": width " + std::to_string(width) + " is out of range";
            return std::nullopt;
        }
        font.charWidths[i] = width;
    }
    return font;
}

std::optional<std::string> loadFonts(Engine& engine) {
    // The release comes before the fill, because the fill would drop texture ids that could then
    // never be released.
    releaseFonts(engine);
    engine.text.fonts.fill(Rfont{});
    if (auto failure = loadGameFonts(engine)) return failure;
    if (auto failure = loadBuiltinFont(engine)) return failure;
    consoleLog(engine, std::string(1, kEngineMark) + "Gamefonts loaded (" + std::to_string(engine.fontCount) + ").");
    return std::nullopt;
}

void makeGlyphTextures(Engine& engine, int fontNumber) {
    Rfont& font = engine.text.fonts[TextState::fontIndex(fontNumber)];
    if (!font.glyphTexturesPending || !engine.services.canvas) return;
    // The flag is cleared before loading, so a bitmap that fails leaves texture 0 and is not tried
    // again on later draws.
    font.glyphTexturesPending = false;
    for (int k = 1; k <= font.textureCount; ++k)
        font.glyphTextures[size_t(k - 1)] =
            loadGlyphTexture(engine, font.glyphBitmapPrefix + ".bm" + std::to_string(k));
}

void releaseFonts(Engine& engine) {
    Canvas* canvas = engine.services.canvas;
    for (Rfont& font : engine.text.fonts)
        for (unsigned& texture : font.glyphTextures) {
            if (texture != 0 && canvas) canvas->releaseTexture(texture);
            // Ids are cleared even without a canvas, so no font keeps an id of a texture that is
            // gone.
            texture = 0;
        }
    // With pending cleared, makeGlyphTextures makes nothing until loadFont marks a font again.
    for (Rfont& font : engine.text.fonts) font.glyphTexturesPending = false;
}

}  // namespace tessaly
