// Text fields of a movie that name no embedded font are drawn with a TrueType font of
// the system (device fonts), rendered by FreeType into pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/flash/swf_types.h"

namespace tessaly::swf {

class DeviceFont {
public:
    explicit DeviceFont(const std::filesystem::path& file);
    ~DeviceFont();
    DeviceFont(const DeviceFont&) = delete;
    DeviceFont& operator=(const DeviceFont&) = delete;

    bool usable() const { return face_ != nullptr; }
    // The text (UTF-8; lines end at CR or LF) in a box of width x height pixels at a
    // font size of `size` pixels, aligned as the field says (0 left, 1 right, 2 centre),
    // clipped to the box. nullopt without a usable font or with an empty box.
    std::optional<Bitmap> render(const std::string& text, int width, int height, double size, Rgba colour,
                                 int align) const;

private:
    struct Library;
    std::unique_ptr<Library> library_;
    void* face_ = nullptr;  // FT_Face
};

// The plain text of an HTML text field: tags dropped, <br> and </p> as line ends, the
// five named entities decoded.
std::string plainTextOfHtml(const std::string& html);

}  // namespace tessaly::swf
