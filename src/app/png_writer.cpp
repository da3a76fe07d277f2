/*
 * Checks that the buffer holds at least width×height×4 bytes, then hands it to libpng's simplified
 * write API with row stride 0, meaning tightly packed rows top to bottom. A failure returns a text
 * naming the file with libpng's message.
 */
#include "app/png_writer.h"

#include <png.h>

namespace tessaly {

std::optional<std::string> writePng(const std::filesystem::path& file, int width, int height,
                                    const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return file.string() + ": no picture to write";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::string error = file.string() + ": the screenshot cannot be written (" + image.message + ")";
        png_image_free(&image);
        return error;
    }
    return std::nullopt;
}

}  // namespace tessaly
