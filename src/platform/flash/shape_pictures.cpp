/*
 * Keeps the bookkeeping for shape pictures on one shared page: each key maps to an entry holding
 * the frame it was first met, whether it was refused, and where its picture lies. A ShelfPacker
 * hands out rectangles on the page. meet and make both go through entry, which creates entries on
 * demand and frees room when kMaxEntries is reached. When the page is full, or the entries are
 * full of pictures, everything is dropped together, so a stored picture never outlives its place
 * on the page.
 */
#include "platform/flash/shape_pictures.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace tessaly::swf {

size_t ShapePictures::KeyHash::operator()(const Key& key) const {
    // Adding 0.0 turns -0.0 into +0.0, so keys that compare equal (where -0.0 == 0.0) also hash
    // alike.
    uint64_t hash = key.shape * 0x9E3779B97F4A7C15ull ^ uint64_t(key.smooth);
    auto mix = [&hash](double value) { hash = (hash ^ std::bit_cast<uint64_t>(value + 0.0)) * 0x100000001B3ull; };
    std::ranges::for_each(key.placement, mix);
    std::ranges::for_each(key.colours, mix);
    return size_t(hash ^ hash >> 29);
}

ShapePictures::Entry& ShapePictures::entry(const Key& key, uint64_t frame) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) return found->second;
    // Shapes met once and never pictured go first; when pictures alone fill the books,
    // everything starts over.
    if (entries_.size() >= kMaxEntries) std::erase_if(entries_, [](const auto& e) { return !e.second.picture; });
    // Nothing was dropped, because every remembered shape has a picture, so pictures and shelves
    // are all dropped too.
    if (entries_.size() >= kMaxEntries) startPageOver(frame);
    // A new entry takes this frame as its first, so it reads as first until a later frame meets
    // it.
    return entries_.emplace(key, Entry{frame, false, std::nullopt}).first->second;
}

ShapePictures::Sight ShapePictures::meet(const Key& key, uint64_t frame, Picture& picture) {
    const Entry& e = entry(key, frame);
    if (e.picture) {
        picture = *e.picture;
        return Sight::pictured;
    }
    if (e.refused) return Sight::refused;
    // Example: first met in frame 10, meeting it again in frame 10 gives first, and in frame 11
    // gives again.
    return e.firstFrame < frame ? Sight::again : Sight::first;
}

void ShapePictures::refuse(const Key& key) {
    const auto found = entries_.find(key);
    // A key that is not remembered (for instance after the page started over) is left alone.
    if (found != entries_.end()) found->second.refused = true;
}

std::optional<ShapePictures::Picture> ShapePictures::make(const Key& key, int left, int top, int width, int height,
                                                          uint64_t frame) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSize || height > kMaxPictureSize) return std::nullopt;
    // Heights go up to a multiple of 8 so that shapes of about one size share shelves.
    const int shelfHeight = std::min((height + 7) / 8 * 8, kPageSize);
    std::optional<std::pair<int, int>> at = shelves_.place(width, shelfHeight);
    // pageStartedOver_ starts empty, so the first full page in any frame may start over; a second
    // one in that same frame returns nullopt instead.
    if (!at && pageStartedOver_ != frame) {
        startPageOver(frame);
        at = shelves_.place(width, shelfHeight);
    }
    if (!at) return std::nullopt;
    const Picture picture{at->first, at->second, width, height, left, top};
    Entry& e = entry(key, frame);
    // pictures_ counts entries holding a picture, so a new picture for an entry that already had
    // one does not raise it.
    if (!e.picture) ++pictures_;
    e.picture = picture;
    return picture;
}

void ShapePictures::startPageOver(uint64_t frame) {
    entries_.clear();
    shelves_.clear();
    pictures_ = 0;
    pageStartedOver_ = frame;
}

void ShapePictures::clear() {
    entries_.clear();
    shelves_.clear();
    pictures_ = 0;
    // Clearing the frame lets the next full page start over in any frame.
    pageStartedOver_.reset();
}

}  // namespace tessaly::swf
