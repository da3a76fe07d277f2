/*
 * Maps a character's animation state to the state a mirror shows. The pairs 1/2, 4/5, 7/8 and
 * 10/11 swap. The sides 3, 6, 9 and 12 become 33 to 36 when the definition has its own left
 * images, and back. States 0 and 16 stay, and any other state gives 2. While speech ticks remain,
 * quiet views turn into talking ones.
 */
#include "world/character_states.h"

#include <array>
#include <utility>

namespace tessaly {

int mirrorState(const Rcharacter& definition, const Rroomchar& character) {
    static constexpr std::array<std::pair<int, int>, 4> kUpDown{{{1, 2}, {4, 5}, {7, 8}, {10, 11}}};
    static constexpr std::array<int, 4> kRight{3, 6, 9, 12};
    const int state = character.animState;
    int result = 2;
    for (auto [down, up] : kUpDown) {
        if (state == down) result = up;
        if (state == up) result = down;
    }
    for (size_t side = 0; side < kRight.size(); ++side) {
        const int left = 33 + static_cast<int>(side);
        if (state == kRight[side]) result = definition.ownLeftImages ? left : state;
        if (state == left && definition.ownLeftImages) result = kRight[side];
    }
    if (state == 16 || state == 0) result = state;
    if (character.speechTicks <= 0) return result;
    static constexpr std::array<std::pair<int, int>, 4> kTalking{{{1, 7}, {2, 8}, {4, 10}, {5, 11}}};
    for (auto [quiet, talking] : kTalking)
        if (result == quiet) {
            result = talking;
            break;
        }
    const bool talkingView = result == 7 || result == 8 || result == 10 || result == 11;
    // A talking view whose frame 1 has no image falls back to standing: 7 and 10 give 1, 8 and 11
    // give 2.
    if (talkingView && definition.frames[result].at(1).image.empty()) return result == 7 || result == 10 ? 1 : 2;
    return result;
}

}  // namespace tessaly
