// Animation images of characters: loaded when a character is first seen in the shown
// room (or by `loadchar`) and released one room change after it left.
#pragma once

#include <string_view>

#include "world/engine.h"

namespace tessaly {

// Whether any frame of the state names an image.
bool stateHasImages(const Rcharacter& definition, int state);

// Whether the character is in the list of characters with loaded images.
bool characterImagesLoaded(const Engine& engine, std::string_view name);

// Loads every frame image of the character's definition (kept over room changes) and
// lists the character with mark '0'; nothing when it is listed already.
void loadCharacterImages(Engine& engine, int character);

// Marks '0' or '1' follow the character in and out of the shown room; a character
// whose mark reached '2' and who is still away is dropped, and its definition's images
// are released when no listed character shares the definition.
void updateCharacterImages(Engine& engine);

// A room change: marks '1' become '2'.
void ageCharacterImageMarks(Engine& engine);

}  // namespace tessaly
