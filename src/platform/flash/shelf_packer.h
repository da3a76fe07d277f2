// Rectangles placed side by side on a page: on shelves as tall as they are, left to
// right; a new shelf opens below the last one while the page has rows left.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace tessaly::swf {

class ShelfPacker {
public:
    ShelfPacker(int width, int maxHeight) : width_(width), maxHeight_(maxHeight) {}

    // The top-left corner of a free width x height rectangle, now taken; nullopt when
    // the page has no room for it.
    std::optional<std::pair<int, int>> place(int width, int height) {
        if (width <= 0 || height <= 0 || width > width_) return std::nullopt;
        for (Shelf& shelf : shelves_)
            if (shelf.height == height && shelf.used + width <= width_) {
                shelf.used += width;
                return std::pair{shelf.used - width, shelf.y};
            }
        if (height > maxHeight_ - height_) return std::nullopt;
        shelves_.push_back({height_, height, width});
        height_ += height;
        return std::pair{0, shelves_.back().y};
    }
    // Rows in use.
    int height() const { return height_; }
    void clear() {
        shelves_.clear();
        height_ = 0;
    }

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    int width_, maxHeight_;
    int height_ = 0;
    std::vector<Shelf> shelves_;
};

}  // namespace tessaly::swf
