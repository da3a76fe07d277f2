// The picture of the splash window shown while the game starts.
#pragma once

#include <filesystem>
#include <optional>

#include "data/image_decode.h"

namespace tessaly {

// Of data/loading.bmp, .gif, .jpg, .tga and .png (any letter case) the one latest in
// this list that exists, decoded; nullopt when none exists or that one cannot be decoded.
std::optional<Picture> chooseSplashPicture(const std::filesystem::path& gameDir);

}  // namespace tessaly
