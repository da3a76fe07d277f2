/*
 * Computes where the action coin opens and clamps it to the screen. coinPlacement finds the coin
 * room by its lower-cased name and measures it with coinContentSize. coinContentSize uses
 * hasPictures to ignore objects with no stored image.
 */
#include "script/coin.h"

#include <algorithm>

#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// True as soon as any stored frame of any state, counting both from 1, has a non-empty image.
bool hasPictures(const Robj& definition) {
    for (int state = 1; state <= definition.frames.size(); ++state) {
        const auto& frames = definition.frames[state];
        for (int n = 1; n <= frames.stored(); ++n)
            if (!frames.at(n).image.empty()) return true;
    }
    return false;
}

}  // namespace

Point coinContentSize(const Engine& engine, const Rroom& coinRoom) {
    // The background's own picture when it is loaded; the room's size stands for it before.
    Point size{coinRoom.width, coinRoom.height};
    if (const int slot = findImage(engine, coinRoom.backgroundImage); slot >= 1) {
        const Rimages& image = engine.imageSlots[static_cast<size_t>(slot + 1)];
        size = {image.width, image.height};
    }
    for (const Rroomobj& object : coinRoom.objects) {
        if (object.name.empty() || !engine.objects.valid(object.objectIndex)) continue;
        const Robj& definition = engine.objects[object.objectIndex];
        if (!hasPictures(definition)) continue;
        // Positions are rounded half to even before the width is added, so x 10.5 with width 20
        // reaches 30.
        size.x = std::max(size.x, static_cast<int>(roundHalfEven(object.x)) + definition.width);
        size.y = std::max(size.y, static_cast<int>(roundHalfEven(object.y)) + definition.height);
    }
    return size;
}

Point coinPlacement(const Engine& engine, Point mouse) {
    const GameHeader& h = engine.header;
    const int room = engine.rooms.find(toLower(h.coinRoomName));
    // With no coin room, the size is zero and only the screen edges bound the offset.
    const Point size = room >= 1 ? coinContentSize(engine, engine.rooms[room]) : Point{};
    // Example: mouse x 300, hot spot 20, game width 320, box width 100 gives min(280, 220) = 220.
    // A box wider than the screen gives a negative bound, which is raised to 0.
    return {std::max(0, std::min(mouse.x - h.coinHotspotX, engine.gameWidth - size.x)),
            std::max(0, std::min(mouse.y - h.coinHotspotY, engine.gameHeight - size.y))};
}

}  // namespace tessaly
