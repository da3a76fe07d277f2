#include "app/dialog_font.h"

#include <stdlib.h>

#include "data/fonts.h"
#include "data/game_reader.h"
#include "data/image_decode.h"
#include "platform/files.h"
#include "platform/impl/zip_archive.h"
#include "world/engine.h"

namespace tessaly {

namespace fs = std::filesystem;

int DialogFont::width(std::string_view text) const { return metrics.width(text); }

void DialogFont::draw(PanelPixels& panel, int x, int y, std::string_view text, const uint8_t (&colour)[3]) const {
    const Rfont& f = metrics;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        Rfont::Cell cell;
        if (f.cellOf(c, cell) && cell.texture < static_cast<int>(opacity.size())) {
            const Picture& cells = opacity[size_t(cell.texture)];
            for (int j = 0; j < f.cellHeight; ++j)
                for (int i = 0; i < f.cellWidth; ++i) {
                    const int px = x + i, py = y + j, sx = cell.left + i, sy = cell.top + j;
                    if (px < 0 || py < 0 || px >= panel.width || py >= panel.height || sx >= cells.width ||
                        sy >= cells.height)
                        continue;
                    const int a = cells.rgba[(size_t(sy) * size_t(cells.width) + size_t(sx)) * 4 + 2];
                    uint8_t* p = &panel.rgba[(size_t(py) * size_t(panel.width) + size_t(px)) * 4];
                    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((colour[k] * a + p[k] * (255 - a)) / 255);
                }
        }
        x += f.advance(c);
    }
}

namespace {

// Read as the game reads its images: a file beyond their size limit is not read.
std::optional<Picture> readBitmap(const fs::path& file) {
    const std::optional<std::vector<uint8_t>> bytes = readImageFile(file);
    return bytes ? decodeBmp(Bytes(bytes->data(), bytes->size())) : std::nullopt;
}


}  // namespace

std::optional<DialogFont> loadDialogFont(const fs::path& gameDir, const std::string& dataFile) {
    const PrivateFolder folder("tessaly-dialog");
    if (folder.path().empty()) return std::nullopt;
    Engine engine;
    engine.paths = Paths::inGameFolder(gameDir);
    engine.paths.tempDir = folder.path();
    engine.paths.textsDir = folder.path();
    ZipArchiveService archive;
    engine.services.archive = &archive;
    // The game data gives the archive password; like the game, only a file inside the
    // data folder is read. With no canvas the fonts are only read, not made into textures.
    const std::optional<fs::path> data = resolveInside(engine.paths.dataDir, dataFile);
    std::error_code ec;
    if (!data || !isInside(engine.paths.dataDir, *data) || !fs::is_regular_file(*data, ec)) return std::nullopt;
    if (readGameData(engine, data->lexically_relative(engine.paths.dataDir).generic_string())) return std::nullopt;
    engine.fontCount = 0;
    if (loadFonts(engine)) return std::nullopt;
    DialogFont font;
    font.metrics = engine.text.fonts[kBuiltinFont];
    for (int k = 1; k <= font.metrics.textureCount; ++k) {
        std::optional<Picture> cells = readBitmap(engine.paths.tempDir / ("fontsta.al" + std::to_string(k)));
        if (!cells) break;  // a missing bitmap leaves its glyphs and the later ones undrawn
        font.opacity.push_back(std::move(*cells));
    }
    if (font.opacity.empty()) return std::nullopt;
    return font;
}

}  // namespace tessaly
