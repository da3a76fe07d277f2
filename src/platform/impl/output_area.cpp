#include "platform/impl/output_area.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

PixelRect letterbox(int outerWidth, int outerHeight, int innerWidth, int innerHeight) {
    if (outerWidth <= 0 || outerHeight <= 0 || innerWidth <= 0 || innerHeight <= 0) return {};
    double scale = std::min(double(outerWidth) / innerWidth, double(outerHeight) / innerHeight);
    // A whole-number scale keeps every game pixel the same size (and sharp, drawn with
    // nearest filtering) whenever the window holds the game at least once.
    if (scale >= 1.0) scale = std::floor(scale);
    int width = std::clamp(int(std::lround(innerWidth * scale)), 1, outerWidth);
    int height = std::clamp(int(std::lround(innerHeight * scale)), 1, outerHeight);
    return {(outerWidth - width) / 2, (outerHeight - height) / 2, width, height};
}

PixelPoint windowToBackBuffer(const PixelRect& area, int backBufferWidth, int backBufferHeight, int x, int y) {
    if (area.width <= 0 || area.height <= 0) return {};
    // Integer arithmetic keeps the mapping exact for whole-number scales.
    auto map = [](int value, int start, int extent, int size) {
        long long mapped = (static_cast<long long>(value) - start) * size;
        int result = mapped < 0 ? -1 : int(mapped / extent);
        return std::clamp(result, 0, size - 1);
    };
    return {map(x, area.x, area.width, backBufferWidth), map(y, area.y, area.height, backBufferHeight)};
}

PixelPoint backBufferToWindow(const PixelRect& area, int backBufferWidth, int backBufferHeight, int x, int y) {
    if (backBufferWidth <= 0 || backBufferHeight <= 0) return {};
    auto map = [](int value, int start, int extent, int size) {
        return start + int((2LL * value + 1) * extent / (2LL * size));
    };
    return {map(x, area.x, area.width, backBufferWidth), map(y, area.y, area.height, backBufferHeight)};
}

}  // namespace tessaly
