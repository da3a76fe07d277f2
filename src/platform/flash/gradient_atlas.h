// Gradient pictures, and pages that keep many of them side by side: shapes filled with
// different gradients then draw from one texture, so a frame of them is one batch for
// the canvas instead of a texture switch per shape.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/flash/shelf_packer.h"
#include "platform/flash/swf_types.h"

namespace tessaly::swf {

// A gradient's colours laid out for sampling over its square (-16384..16384 twips each
// way in the gradient's own space, mapped to 0..1): a linear gradient is one row of 256
// texels, a radial one a square picture with ratio 0 at its focus and 255 on its circle.
constexpr int kLinearGradientWidth = 256;
constexpr int kRadialGradientSize = 128;

struct GradientImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool opaque = true;  // every texel has alpha 255
};
GradientImage gradientImage(const FillStyle& fill);

class GradientAtlas {
public:
    static constexpr int kPageWidth = 1024;
    static constexpr int kMaxPageHeight = 1024;
    // Past this many pages (4 MB each at most) gradients keep textures of their own.
    static constexpr int kMaxPages = 8;

    // Where a picture lies on its page, in texels, without the border of one texel that
    // repeats its edge around it (so filtering at its edge never reads a neighbour).
    struct Spot {
        int page = 0;
        int x = 0, y = 0, width = 0, height = 0;
        bool uploaded = false;  // the page's texture holds it
    };
    struct Page {
        bool opaque = true;  // holds opaque pictures only; its free texels are opaque too
        ShelfPacker shelves{kPageWidth, kMaxPageHeight};
        std::vector<uint8_t> rgba;      // kPageWidth x height() texels
        std::vector<uint64_t> pending;  // pictures added since the page was last uploaded
        int height() const { return shelves.height(); }
    };

    const Spot* find(uint64_t key) const;
    // Places the picture on a page of its opacity; nullptr when none has room.
    const Spot* add(uint64_t key, const GradientImage& image);
    // The page's pictures are now all in its texture.
    void markUploaded(int page);
    const std::vector<Page>& pages() const { return pages_; }
    void clear();

private:
    bool place(Page& page, int width, int height, int& x, int& y);

    std::unordered_map<uint64_t, Spot> spots_;
    std::vector<Page> pages_;
};

}  // namespace tessaly::swf
