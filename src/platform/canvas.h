// The 2D drawing surface the renderer draws with: render targets, rectangles, quads,
// lines and textured quads with six blend modes. Colours are game colours: red in the
// lowest byte, then green, blue and alpha in the top byte.
//
// Coordinates are pixels of the current surface (the back buffer, or the target being
// rendered on) with the origin at the top left. Fully transparent pixels (alpha 0 after
// tinting) are never drawn, whatever the blend mode, so colour-keyed parts of an image
// stay out even when it is drawn opaque. Draw calls are recorded in batches and run
// when their pixels are needed: on reading pixels, on presenting a changed frame, and
// before textures or targets change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tessaly {

enum class BlendMode { opaque, alpha, add, subtract, multiply, minimum };

using Colour = uint32_t;  // 0xAABBGGRR

struct PointF {
    float x = 0, y = 0;
};
struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
};

using TextureId = unsigned;  // 0 = none
using TargetId = int;        // index in the render target list; -1 = none

// Pixels for a texture upload: width x height RGBA bytes, rows top to bottom.
struct PixelData {
    int width = 0, height = 0;
    const uint8_t* rgba = nullptr;
};

// One layer of a stack drawn by Canvas::drawLayers: the whole texture stretched over
// `rect` (a negative width or height mirrors it), tinted and blended onto the layers
// below it. With row shifts, surface row y shows the layer moved right by
// rowShifts[y] pixels, and nothing of it where that is not a number or y is past the
// end. A layer scaled so little that filtering does not show may be sampled at the
// nearest texel even while the canvas smooths (nearestAllowed).
struct Layer {
    TextureId texture = 0;
    RectF rect;
    Colour tint = 0xFFFFFFFF;
    BlendMode blend = BlendMode::alpha;
    std::span<const float> rowShifts;
    bool nearestAllowed = false;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Textures. A colour key makes pixels of that RGB colour transparent; an opacity
    // map (one byte a pixel) gives each pixel's alpha.
    virtual TextureId createTexture(const PixelData& pixels, std::optional<Colour> colourKey = std::nullopt,
                                    const uint8_t* opacity = nullptr) = 0;
    virtual void releaseTexture(TextureId texture) = 0;

    // Render targets: added in groups, created once and reused; the first index of the
    // group is returned. withAlpha = false targets read back as opaque.
    virtual TargetId addRenderTargets(int count, int width, int height, bool withAlpha) = 0;
    virtual TextureId targetTexture(TargetId target) const = 0;
    // Draws into a target (or the back buffer with renderDevice) through the callback.
    // Each pass starts without a clip; passes may nest, and the outer pass's surface and
    // clip come back afterwards. A target that was never created is not drawn into.
    virtual void renderOnTarget(TargetId target, Colour clearColour, bool clear, const std::function<void()>& draw) = 0;
    virtual void renderDevice(Colour clearColour, bool clear, const std::function<void()>& draw) = 0;
    // Shows the frame drawn since the last present. A frame that would show exactly
    // what is on screen (the same commands over the same vertices, textures and
    // surfaces) is not presented again; false then.
    virtual bool present() = 0;

    // Clip in the current surface's pixels; nullopt draws everywhere.
    virtual void setClipRect(std::optional<RectF> clip) = 0;
    // On: textures are filtered linearly when scaled; off: nearest texel.
    virtual void setAntialias(bool on) = 0;
    virtual bool antialias() const = 0;

    virtual void fillRect(const RectF& rect, Colour colour, BlendMode blend) = 0;
    // Writes the colour as it is, alpha included, over the rectangle within the clip:
    // the one way to make pixels transparent again (every other call skips
    // fully transparent pixels). Effects erase parts of their targets with it.
    virtual void eraseRect(const RectF& rect, Colour colour) = 0;
    virtual void frameRect(const RectF& rect, Colour colour, BlendMode blend) = 0;
    virtual void fillQuad(const PointF (&points)[4], const Colour (&colours)[4], BlendMode blend) = 0;
    virtual void line(PointF from, PointF to, Colour fromColour, Colour toColour, BlendMode blend) = 0;
    virtual void antialiasedLine(PointF from, PointF to, Colour first, Colour second, BlendMode blend) = 0;
    // Textured quads; texture coordinates are in 0..1 of the texture and may be mirrored.
    virtual void drawImage(TextureId texture, float x, float y, Colour tint, BlendMode blend) = 0;
    virtual void drawImageStretched(TextureId texture, const RectF& rect, Colour tint, BlendMode blend) = 0;
    virtual void mapImage(TextureId texture, const PointF (&points)[4], const Colour (&colours)[4],
                          const PointF (&texCoords)[4], BlendMode blend) = 0;

    // Draws the layers bottom first inside `area` only: first filling the area with
    // `under` (written as it is, like eraseRect) when given, else onto what the area
    // holds. The result is that of drawing each layer's part inside the area with
    // mapImage; a device may draw a stack over a known colour in one pass.
    virtual void drawLayers(const RectF& area, std::optional<Colour> under, std::span<const Layer> layers);

    // Reads back pixels of the back buffer (target -1) or a target as RGBA, rows top to
    // bottom; used by screenshots and tests. Empty when the rectangle is not inside the
    // surface. The back buffer and targets without alpha read back with alpha 255.
    virtual std::vector<uint8_t> readPixels(TargetId target, int x, int y, int width, int height) = 0;
};

}  // namespace tessaly
