/*
 * Picks the splash picture by walking a fixed table of loading-file names from its last entry
 * back. The first name that resolves to a regular file inside the game folder is read and handed
 * to that entry's decoder; earlier entries are not tried after it.
 */
#include "app/splash.h"

#include <array>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

// Adapts the GIF decoder to the table's shape by keeping only the decoded picture and dropping the
// rest of the GIF result.
std::optional<Picture> decodeGifPicture(Bytes data) {
    auto gif = decodeGif(data);
    if (!gif) return std::nullopt;
    return std::move(gif->picture);
}

struct SplashFile {
    std::string_view name;
    // Every decoder takes Bytes and returns an optional Picture, so the table can hold them as
    // plain function pointers.
    std::optional<Picture> (*decode)(Bytes);
};

// Later entries win over earlier ones.
constexpr std::array<SplashFile, 5> kSplashFiles = {{
    {"data\\loading.bmp", decodeBmp},
    {"data\\loading.gif", decodeGifPicture},
    {"data\\loading.jpg", decodeJpeg},
    {"data\\loading.tga", decodeTga},
    {"data\\loading.png", decodePng},
}};

}  // namespace

std::optional<Picture> chooseSplashPicture(const fs::path& gameDir) {
    for (auto it = kSplashFiles.rbegin(); it != kSplashFiles.rend(); ++it) {
        auto file = resolveInside(gameDir, it->name);
        std::error_code ec;
        if (!file || !fs::is_regular_file(*file, ec) || !isInside(gameDir, *file)) continue;
        // The latest file decides, even when it is broken: then no picture shows.
        auto bytes = readImageFile(*file);
        // A read failure also ends the search with no picture instead of falling back to an
        // earlier entry.
        if (!bytes) return std::nullopt;
        return it->decode(*bytes);
    }
    return std::nullopt;
}

}  // namespace tessaly
