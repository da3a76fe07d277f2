// Name lookups of the interpreter over the world tables.
#pragma once

#include <string_view>

#include "world/engine.h"

namespace tessaly {

// Calls f for the first object of that name in every named room, in room order.
template <class F>
void forEachRoomObject(const Engine& engine, std::string_view name, F&& f) {
    for (const Rroom& room : engine.rooms) {
        if (room.name.empty()) continue;
        for (const Rroomobj& object : room.objects) {
            if (!object.name.empty() && object.name == name) {
                f(object);
                break;
            }
        }
    }
}

}  // namespace tessaly
