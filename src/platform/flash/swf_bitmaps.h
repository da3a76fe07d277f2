// Bitmap definitions: JPEG with shared or own tables, JPEG with an alpha plane, PNG and
// GIF pictures stored as JPEG2, and the zlib-packed lossless formats.
#pragma once

#include <optional>
#include <vector>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_reader.h"

namespace tessaly::swf {

// The body after the character id of a DefineBits* tag; nullopt when it does not decode.
std::optional<Bitmap> readBitmapTag(BitReader& in, uint16_t code, const std::vector<uint8_t>& jpegTables,
                                    const PictureDecoders& decoders);

}  // namespace tessaly::swf
