#include "data/media.h"

#include <algorithm>
#include <array>

#include "data/image_decode.h"
#include "platform/files.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

const Rmediaspeicher& poolOf(const Engine& engine, MediaPool pool) {
    switch (pool) {
        case MediaPool::images: return engine.imagePool;
        case MediaPool::sounds: return engine.soundPool;
        case MediaPool::music: return engine.musicPool;
        case MediaPool::movies: return engine.moviePool;
    }
    return engine.imagePool;
}

// Entries searched: images and sounds only up to their counts; the pools hold just the
// entries that were read, so the counts are clamped to them.
int searchLimit(const Engine& engine, MediaPool pool, int poolSize) {
    switch (pool) {
        case MediaPool::images: return std::min(engine.imageSlotCount, poolSize);
        case MediaPool::sounds: return std::min(engine.soundCount, poolSize);
        default: return poolSize;
    }
}

void logLine(Engine& engine, const std::string& text) { consoleLog(engine, std::string(1, kEngineMark) + text); }

}  // namespace

std::string mediaExtension(const Engine& engine, MediaPool pool, std::string_view name) {
    const Rmediaspeicher& entries = poolOf(engine, pool);
    std::string wanted = toLower(name);
    int limit = searchLimit(engine, pool, entries.size());
    for (int i = 0; i < limit; ++i)
        if (toLower(entries.names[i]) == wanted) return "." + toLower(entries.files[i]);
    return {};
}

bool extractMedia(Engine& engine, const std::string& archiveName, const std::string& pattern) {
    if (!engine.services.archive) {
        logLine(engine, "No archive service to extract " + archiveName);
        return false;
    }
    auto archive = resolveInside(engine.paths.dataDir, archiveName);
    if (!archive) {
        logLine(engine, "Archive name refused: " + archiveName);
        return false;
    }
    ExtractResult result = engine.services.archive->extract(*archive, {pattern}, engine.paths.tempDir,
                                                            engine.archivePassword, mediaExtractLimits(archiveName));
    for (const std::string& entry : result.refused)
        logLine(engine, "Entry '" + entry + "' of " + archiveName + " refused: it would leave the temp folder");
    if (!result.ok) logLine(engine, result.error);
    return result.ok;
}

ExtractLimits mediaExtractLimits(std::string_view archiveName) {
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    struct Row {
        const char* archive;
        ExtractLimits limits;
    };
    // Pictures: one pattern may match a few files of one name (name.bmp, name.tga...).
    // Music: the whole archive is extracted at start-up.
    static const Row rows[] = {
        {"gfx.dat", {kMaxImageFileBytes, 4 * kMaxImageFileBytes}},
        {"sfx.dat", {1024 * MB, 2048 * MB}},
        {"music.dat", {1024 * MB, 4096 * MB}},
        {"fonts.dat", {64 * MB, 256 * MB}},  // one nested archive per font
        {"font.dat", {16 * MB, 64 * MB}},
    };
    for (const Row& row : rows)
        if (equalsNoCase(archiveName, row.archive)) return row.limits;
    // A game font's own archive (font.001 ...): its description and glyph bitmaps.
    if (archiveName.size() > 5 && equalsNoCase(archiveName.substr(0, 5), "font.")) return {16 * MB, 64 * MB};
    return ExtractLimits{};  // videos: 4 GB
}

std::string poolExtension(std::string_view fileName, bool fourLetterRule) {
    size_t keep = 3;
    if (fourLetterRule && !(fileName.size() >= 4 && fileName[fileName.size() - 4] == '.')) keep = 4;
    keep = std::min(keep, fileName.size());
    std::string_view extension = fileName.substr(fileName.size() - keep);
    // A two-letter extension ("theme.xm") leaves its dot, or more, in the kept characters;
    // kept, it would name "theme..xm" on disk.
    if (const size_t dot = extension.rfind('.'); dot != std::string_view::npos) extension.remove_prefix(dot + 1);
    return toLower(extension);
}

// "sm3" is how the editor lists Scream Tracker 3 modules; "s3m" is accepted as well.
bool isModuleExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 8> kModuleExtensions = {"it",  "xm",  "sm3", "s3m",
                                                                          "mo3", "mod", "umx", "mptm"};
    return std::find(kModuleExtensions.begin(), kModuleExtensions.end(), extension) != kModuleExtensions.end();
}

bool hasModuleMusic(const Engine& engine) {
    return std::any_of(engine.musicPool.files.begin(), engine.musicPool.files.end(),
                       [](const std::string& extension) { return isModuleExtension(toLower(extension)); });
}

}  // namespace tessaly
