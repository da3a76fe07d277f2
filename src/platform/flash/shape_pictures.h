// Pictures of shapes, kept side by side on one page of the canvas. A shape drawn again
// at the same size, turn and colours, moved by whole pixels, shows the same pixels; so
// from the second frame it shows in, such a shape is drawn once onto the page and from
// then on copied from there as a single quad instead of its many triangles.
//
// This class keeps the books: which shapes were met, where their pictures lie, and when
// the page starts over. The drawing is the player's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/flash/shelf_packer.h"

namespace tessaly::swf {

class ShapePictures {
public:
    static constexpr int kPageSize = 1024;       // texels each way: 4 MB
    static constexpr int kMaxPictureSize = 512;  // larger shapes are drawn as they are
    static constexpr size_t kMaxEntries = 4096;  // shapes met and remembered

    // What a picture depends on: the shape (with its morph ratio), the placement but for
    // its whole pixels, the colour transform, and the game's texture filtering.
    struct Key {
        uint64_t shape = 0;
        std::array<double, 6> placement{};  // a, b, c, d, and the translation's fractions
        std::array<double, 8> colours{};    // multiply, add
        bool smooth = false;
        bool operator==(const Key&) const = default;
    };
    // A picture's place on the page, and its top-left corner on the surface relative to
    // the whole pixels of the shape's translation.
    struct Picture {
        int x = 0, y = 0, width = 0, height = 0;
        int left = 0, top = 0;
    };
    enum class Sight {
        first,     // met in no earlier frame: draw it as it is
        again,     // met in an earlier frame, no picture yet: worth one
        pictured,  // has a picture
        refused,   // not worth one (see refuse)
    };

    // Notes a shape met in frame `frame` (frames count up).
    Sight meet(const Key& key, uint64_t frame, Picture& picture);
    // The shape is drawn as it is from now on (translucent, too few pieces, too large).
    void refuse(const Key& key);
    // Room for the shape's picture. A full page starts over (every picture is dropped)
    // once a frame at most; nullopt when there is still no room.
    std::optional<Picture> make(const Key& key, int left, int top, int width, int height, uint64_t frame);
    // Everything forgotten (a new movie, another canvas).
    void clear();
    size_t pictures() const { return pictures_; }

private:
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Entry {
        uint64_t firstFrame = 0;
        bool refused = false;
        std::optional<Picture> picture;
    };
    Entry& entry(const Key& key, uint64_t frame);
    void startPageOver(uint64_t frame);

    std::unordered_map<Key, Entry, KeyHash> entries_;
    ShelfPacker shelves_{kPageSize, kPageSize};
    size_t pictures_ = 0;
    std::optional<uint64_t> pageStartedOver_;  // the frame it last did
};

}  // namespace tessaly::swf
