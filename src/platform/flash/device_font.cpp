/*
 * Draws UTF-8 text into an RGBA bitmap with FreeType, and turns an HTML text field into plain
 * text. A DeviceFont owns a FreeType library (through Library) and one face, loaded once in the
 * constructor. render sets the pixel size, splits the code points into lines and measures each
 * line's advances so it can be aligned. It then writes each glyph's coverage, in the given colour,
 * into the box. plainTextOfHtml uses no font state.
 */
#include "platform/flash/device_font.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "world/text.h"

namespace tessaly::swf {

namespace {

// Fields larger than this are drawn clipped to it.
constexpr int kMaxSide = 2048;

FT_Face faceOf(void* face) { return static_cast<FT_Face>(face); }

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4;
        // a continuation byte or 0xF8 and above gives 0, which is invalid. Example: C3 A9 is
        // length 2, code (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0xE9.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + size_t(length) <= text.size();
        char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Only the lead byte is consumed, so the bytes after it are read again as possible
        // sequence starts.
        if (!valid) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(code);
        i += size_t(length);
    }
    return out;
}

}  // namespace

struct DeviceFont::Library {
    FT_Library library = nullptr;
    ~Library() {
        if (library) FT_Done_FreeType(library);
    }
};

DeviceFont::DeviceFont(const std::filesystem::path& file) : library_(std::make_unique<Library>()) {
    // With an empty path or a failed init, face_ stays null and usable() is false.
    if (file.empty() || FT_Init_FreeType(&library_->library) != 0) return;
    FT_Face face = nullptr;
    if (FT_New_Face(library_->library, file.c_str(), 0, &face) == 0) face_ = face;
}

// The destructor body runs before library_ is destroyed, so the face is released before its
// library.
DeviceFont::~DeviceFont() {
    if (face_) FT_Done_Face(faceOf(face_));
}

std::optional<Bitmap> DeviceFont::render(const std::string& text, int width, int height, double size, Rgba colour,
                                         int align) const {
    width = std::min(width, kMaxSide);
    height = std::min(height, kMaxSide);
    if (!face_ || width <= 0 || height <= 0 || size < 1) return std::nullopt;
    FT_Face face = faceOf(face_);
    // FreeType takes whole pixels: the size is capped at 1024 and truncated, so 12.9 becomes 12.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::min(size, 1024.0))) != 0) return std::nullopt;
    Bitmap out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 0)};
    // Size metrics are 26.6 fixed point; shifting right by 6 drops the fraction to give whole
    // pixels.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int lineHeight = std::max(1, int(face->size->metrics.height >> 6));
    // Lines are measured first so they can be aligned.
    std::vector<std::vector<char32_t>> lines(1);
    for (char32_t c : codePoints(text)) {
        // CR and LF each end a line, so "\r\n" leaves an empty line between the two.
        if (c == '\r' || c == '\n') lines.emplace_back();
        else lines.back().push_back(c);
    }
    auto advanceOf = [&](char32_t c) {
        return FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0 ? int(face->glyph->advance.x >> 6) : 0;
    };
    for (size_t row = 0; row < lines.size(); ++row) {
        const int baseline = ascender + int(row) * lineHeight;
        // Rows whose top lies below the box, and every row after them, are not drawn.
        if (baseline - ascender >= height) break;
        int lineWidth = 0;
        for (char32_t c : lines[row]) lineWidth += advanceOf(c);
        // Example: width 100 and lineWidth 40 give x 60 right-aligned and 30 centred. A line wider
        // than the box starts at a negative x and is clipped on the left.
        int x = align == 1 ? width - lineWidth : align == 2 ? (width - lineWidth) / 2 : 0;
        for (char32_t c : lines[row]) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned gy = 0; gy < g->bitmap.rows; ++gy)
                for (unsigned gx = 0; gx < g->bitmap.width; ++gx) {
                    const int px = x + g->bitmap_left + int(gx), py = baseline - g->bitmap_top + int(gy);
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    // Rows are pitch bytes apart; coverage is one byte per pixel.
                    const uint8_t coverage = g->bitmap.buffer[gy * unsigned(std::abs(g->bitmap.pitch)) + gx];
                    uint8_t* p = &out.rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
                    const uint8_t alpha = static_cast<uint8_t>(coverage * colour.a / 255);
                    // Overlapping glyphs keep the larger alpha instead of blending. Example:
                    // coverage 128 with colour alpha 255 gives 128.
                    if (alpha <= p[3]) continue;
                    p[0] = colour.r;
                    p[1] = colour.g;
                    p[2] = colour.b;
                    p[3] = alpha;
                }
            x += int(g->advance.x >> 6);
        }
    }
    return out;
}

std::string plainTextOfHtml(const std::string& html) {
    std::string out;
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            // A '<' with no closing '>' takes the rest of the text as its tag, and the loop then
            // stops.
            const std::string tag = toLower(html.substr(i, end == std::string::npos ? std::string::npos : end - i + 1));
            // rfind at position 0 tests for a prefix, so "<br>" and "<br/>" both match.
            if (tag.rfind("<br", 0) == 0 || tag == "</p>") out.push_back('\n');
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        static constexpr std::pair<const char*, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool entity = false;
        for (const auto& [name, c] : kEntities)
            if (html.compare(i, std::char_traits<char>::length(name), name) == 0) {
                out.push_back(c);
                i += std::char_traits<char>::length(name);
                entity = true;
                break;
            }
        if (!entity) out.push_back(html[i++]);
    }
    // A paragraph's end at the very end adds no line.
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace tessaly::swf
