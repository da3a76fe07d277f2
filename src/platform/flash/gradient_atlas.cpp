/*
 * Builds gradient pictures and packs them into shared pages. gradientRamp turns a fill's stops
 * into 256 colours, and gradientImage lays them out as one row for a linear fill or as a square
 * picture for a radial one. GradientAtlas::add puts each picture, with a repeated border, on the
 * first page of its own opacity that has room, opening new pages up to kMaxPages. The picture's
 * key stays pending on that page until markUploaded.
 */
#include "platform/flash/gradient_atlas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

namespace tessaly::swf {

namespace {

// The colour ramp of a gradient, 256 entries.
std::array<Rgba, 256> gradientRamp(const std::vector<GradientStop>& stops) {
    std::array<Rgba, 256> ramp{};
    if (stops.empty()) return ramp;
    for (int i = 0; i < 256; ++i) {
        // next is the first stop, scanning from the front, whose ratio is not below i. Entries
        // before the first stop take its colour, and entries past the last stop take the last
        // stop's colour.
        size_t next = 0;
        while (next < stops.size() && stops[next].ratio < i) ++next;
        if (next == 0)
            ramp[size_t(i)] = stops.front().colour;
        else if (next == stops.size())
            ramp[size_t(i)] = stops.back().colour;
        else {
            const GradientStop &a = stops[next - 1], &b = stops[next];
            // For stops at ratios 0 and 255, entry 51 gets t = 51/255 = 0.2 of the way from a to
            // b.
            const double t = b.ratio == a.ratio ? 1.0 : double(i - a.ratio) / double(b.ratio - a.ratio);
            auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
            ramp[size_t(i)] = {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b),
                               mix(a.colour.a, b.colour.a)};
        }
    }
    return ramp;
}

}  // namespace

GradientImage gradientImage(const FillStyle& fill) {
    const std::array<Rgba, 256> ramp = gradientRamp(fill.stops);
    GradientImage image;
    auto push = [&](Rgba c) {
        image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
        image.opaque = image.opaque && c.a == 255;
    };
    if (fill.kind == FillKind::linear) {
        image.width = kLinearGradientWidth;
        image.height = 1;
        for (const Rgba& c : ramp) push(c);
        return image;
    }
    image.width = image.height = kRadialGradientSize;
    image.rgba.reserve(size_t(kRadialGradientSize) * kRadialGradientSize * 4);
    const double centre = kRadialGradientSize / 2.0;
    // The focal point sits on the horizontal axis (-1 to 1 of the radius); ratio 0 is
    // there and ratio 255 on the circle, along each ray from it.
    const double focus = std::clamp(fill.focalPoint, -0.99, 0.99);
    for (int y = 0; y < kRadialGradientSize; ++y)
        for (int x = 0; x < kRadialGradientSize; ++x) {
            // The pixel centre, in units of the radius, with the focus as origin.
            const double px = (x + 0.5 - centre) / centre - focus, py = (y + 0.5 - centre) / centre;
            const double distance = std::hypot(px, py);
            double r = distance;
            if (focus != 0 && distance > 0) {
                // How far the ray from the focus through the pixel runs to the circle.
                const double along = focus * px / distance;
                // s, the distance from focus to circle along the ray, is the positive root of s^2
                // + 2 s along + focus^2 - 1 = 0; the clamp on focus keeps that root positive. With
                // focus 0.5 and the pixel 0.25 to its right, s = 0.5 and r = 0.5, which is ramp
                // entry 128.
                r = distance / (-along + std::sqrt(along * along - (focus * focus - 1)));
            }
            // Pixels outside the circle take the last entry.
            push(ramp[size_t(std::clamp(std::lround(r * 255), 0L, 255L))]);
        }
    return image;
}

const GradientAtlas::Spot* GradientAtlas::find(uint64_t key) const {
    const auto found = spots_.find(key);
    return found == spots_.end() ? nullptr : &found->second;
}

bool GradientAtlas::place(Page& page, int width, int height, int& x, int& y) {
    const std::optional<std::pair<int, int>> at = page.shelves.place(width, height);
    if (!at) return false;
    std::tie(x, y) = *at;
    // Free texels of an opaque page are opaque, so the page as a whole is.
    page.rgba.resize(size_t(kPageWidth) * size_t(page.height()) * 4, page.opaque ? 255 : 0);
    return true;
}

const GradientAtlas::Spot* GradientAtlas::add(uint64_t key, const GradientImage& image) {
    if (const Spot* known = find(key)) return known;
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return nullptr;
    // Room for the border: a 256x1 linear picture takes a 258x3 slot.
    const int width = image.width + 2, height = image.height + 2;
    int x = 0, y = 0;
    size_t index = 0;
    for (; index < pages_.size(); ++index)
        if (pages_[index].opaque == image.opaque && place(pages_[index], width, height, x, y)) break;
    if (index == pages_.size()) {
        if (pages_.size() >= size_t(kMaxPages)) return nullptr;
        pages_.emplace_back().opaque = image.opaque;
        // A picture too large even for an empty page fails here, and the new page is dropped so no
        // empty page is left behind.
        if (!place(pages_.back(), width, height, x, y)) {
            pages_.pop_back();
            return nullptr;
        }
    }
    Page& page = pages_[index];
    // The picture with its edge texels repeated one further all round.
    for (int row = 0; row < height; ++row) {
        // The border rows repeat the first and last rows, so a one-row picture copies row 0 three
        // times.
        const int from = std::clamp(row - 1, 0, image.height - 1);
        uint8_t* out = &page.rgba[(size_t(y + row) * kPageWidth + size_t(x)) * 4];
        const uint8_t* in = &image.rgba[size_t(from) * size_t(image.width) * 4];
        std::memcpy(out, in, 4);
        std::memcpy(out + 4, in, size_t(image.width) * 4);
        std::memcpy(out + 4 * size_t(image.width + 1), in + 4 * size_t(image.width - 1), 4);
    }
    page.pending.push_back(key);
    // The spot points past the border, at the picture's own first texel.
    return &(spots_[key] = Spot{int(index), x + 1, y + 1, image.width, image.height, false});
}

void GradientAtlas::markUploaded(int page) {
    if (page < 0 || size_t(page) >= pages_.size()) return;
    for (uint64_t key : pages_[size_t(page)].pending) spots_[key].uploaded = true;
    pages_[size_t(page)].pending.clear();
}

void GradientAtlas::clear() {
    spots_.clear();
    pages_.clear();
}

}  // namespace tessaly::swf
