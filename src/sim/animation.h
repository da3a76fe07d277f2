// Animation of characters, items and room objects: the frame counting every animated
// thing shares, the choice of a character's state (standing, walking, talking, idle),
// turning on the spot and the frame scripts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "world/engine.h"

namespace tessaly {

// The queue of states to play next; `empty` marks a free entry (0 for characters and
// items, 255 for room objects).
template <size_t N>
struct StateQueue {
    Array1<uint8_t, N>& entries;
    uint8_t empty;

    // The first queued state, shifted out; -1 when none is queued.
    int pop() {
        if (entries[1] == empty) return -1;
        const int next = entries[1];
        for (int i = 1; i < static_cast<int>(N); ++i) entries[i] = entries[i + 1];
        entries[static_cast<int>(N)] = empty;
        return next;
    }
};

// Frame counting: per state a delay counter and a frame number, both from 1. The
// counter runs up to the delay; then the frame advances, and after the last frame it
// wraps to 1 and the thing switches to a queued state, else to its return state when
// it has one. Returns true whenever the counter was reset (the frame advanced or
// wrapped, a single-frame state included). States outside the counters do nothing.
template <class Count, size_t S, size_t Q>
bool advanceFrames(int& state, Array1<Count, S>& delayCounter, Array1<Count, S>& frame, int delay, int frameCount,
                   StateQueue<Q> queue, int* returnState = nullptr) {
    auto inRange = [](int s) { return s >= 1 && s <= static_cast<int>(S); };
    if (!inRange(state)) return false;
    // A counter that cannot hold the delay would never reach it.
    delay = std::min<int>(delay, std::numeric_limits<Count>::max());
    if (static_cast<int>(delayCounter[state]) < delay) {
        ++delayCounter[state];
        return false;
    }
    delayCounter[state] = 1;
    if (static_cast<int>(frame[state]) < frameCount) {
        ++frame[state];
        return true;
    }
    frame[state] = 1;
    if (const int next = queue.pop(); next >= 0) {
        state = next;
        if (inRange(state)) delayCounter[state] = frame[state] = 1;
    } else if (returnState && *returnState > 0) {
        state = *returnState;
        *returnState = 0;
    }
    return true;
}

// Standing (1, 2, 3, 33) or talking while standing (7, 8, 9, 35).
bool standsOrTalksStanding(int state);

// Standing, walking or talking state of the character for this step.
void chooseAnimationState(Engine& engine, int character, double cellSize);

// Idle animations, the arrival command and turning toward `lookTo`.
void idleArrivalAndTurning(Engine& engine, int character);

// Stage 29: images of characters entering and leaving the shown room.
void advanceCharacterImages(Engine& engine);
// Stage 32: frames of every character and of the states its mirror image shows.
void advanceCharacterFrames(Engine& engine);
// Stage 33: frames of inventory items.
void advanceItemFrames(Engine& engine);
// Stage 35: frames of the objects of the shown room and the interface rooms.
void advanceRoomObjectFrames(Engine& engine);

// The frame delay of a character's state: shorter while it runs.
int characterFrameDelay(const Engine& engine, const Rcharacter& definition, const Rroomchar& character, int state);

}  // namespace tessaly
