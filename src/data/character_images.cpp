/*
 * Keeps the frame images of character definitions loaded while their characters are near the shown
 * room. Each loaded character is an entry in engine.motion.loadedCharacters holding its name, its
 * definition name and a mark. updateCharacterImages loads a character newly present in the shown
 * room and moves marks between '0' and '1'. ageCharacterImageMarks turns '1' into '2' on a room
 * change, and a later update drops an entry still at '2' and away. A definition's images are
 * loaded when its first character is listed and unloaded when its last listed character is
 * dropped.
 */
#include "data/character_images.h"

#include <algorithm>

#include "data/images.h"
#include "world/lookup.h"

namespace tessaly {

namespace {

constexpr int kStates = 36;

// Calls f(image name, cached slot) for both images of every stored frame.
template <class F>
void forEachFrameImage(Rcharacter& definition, F&& f) {
    for (int state = 1; state <= kStates; ++state) {
        auto& frames = definition.frames[state];
        for (int n = 1; n <= frames.stored(); ++n) {
            Rframe& frame = frames.edit(n);
            if (!frame.image.empty()) f(frame.image, frame.imageSlot);
            if (!frame.image2.empty()) f(frame.image2, frame.image2Slot);
        }
    }
}

// The stored index wins when valid; otherwise the definition is looked up by name, and callers
// treat a result below 1 as no definition.
int definitionOf(const Engine& engine, const Rroomchar& c) {
    return engine.characterDefs.valid(c.characterIndex) ? c.characterIndex : engine.characterDefs.find(c.characterName);
}

const std::string* shownRoomName(const Engine& engine) {
    return engine.rooms.valid(engine.currentRoom) ? &engine.rooms[engine.currentRoom].name : nullptr;
}

void releaseDefinitionImages(Engine& engine, const std::string& definitionName) {
    const int def = engine.characterDefs.find(definitionName);
    if (def < 1) return;
    forEachFrameImage(engine.characterDefs[def], [&](const std::string& image, int& cachedSlot) {
        unloadImage(engine, findImage(engine, image));
        cachedSlot = -99;
    });
}

bool definitionListed(const Engine& engine, const std::string& definitionName) {
    const auto& list = engine.motion.loadedCharacters;
    return std::any_of(list.begin(), list.end(),
                       [&](const LoadedCharacter& l) { return l.definition == definitionName; });
}

bool keepsImages(const Engine& engine, const std::string& definitionName) {
    const int def = engine.characterDefs.find(definitionName);
    return def >= 1 && engine.characterDefs[def].keepImages;
}

}  // namespace

bool stateHasImages(const Rcharacter& definition, int state) {
    // States run from 1 to 36; any other state has no images.
    if (state < 1 || state > kStates) return false;
    const auto& frames = definition.frames[state];
    for (int n = 1; n <= frames.stored(); ++n)
        if (!frames.at(n).image.empty()) return true;
    return false;
}

bool characterImagesLoaded(const Engine& engine, std::string_view name) {
    const auto& list = engine.motion.loadedCharacters;
    return std::any_of(list.begin(), list.end(), [&](const LoadedCharacter& l) { return l.name == name; });
}

void loadCharacterImages(Engine& engine, int character) {
    if (!engine.characters.valid(character)) return;
    const Rroomchar& c = engine.characters[character];
    // A character without a name is never listed, and a listed one is not loaded a second time.
    if (c.name.empty() || characterImagesLoaded(engine, c.name)) return;
    const int def = definitionOf(engine, c);
    std::string definitionName;
    if (def >= 1) definitionName = engine.characterDefs[def].name;
    // One load per definition while any of its characters is listed, so that the
    // release when the last one goes gives every load back. The quote keeps the
    // images through room changes, which release the room's images.
    if (def >= 1 && !definitionListed(engine, definitionName)) {
        forEachFrameImage(engine.characterDefs[def],
                          [&](const std::string& image, int&) { loadimage(engine, "\"" + image); });
    }
    engine.motion.loadedCharacters.push_back({c.name, definitionName, '0'});
}

void updateCharacterImages(Engine& engine) {
    // Nothing changes at all while the screen state is "leer".
    if (engine.screenState == "leer") return;
    const std::string* shown = shownRoomName(engine);
    for (int i = 1; i <= engine.characters.size(); ++i) {
        const Rroomchar& c = engine.characters[i];
        if (c.name.empty()) continue;
        const bool present = shown && c.roomName == *shown;
        auto& list = engine.motion.loadedCharacters;
        // The entry is looked up again for each character, because loadCharacterImages appends to
        // this same list and may move its elements.
        auto entry = std::find_if(list.begin(), list.end(), [&](const LoadedCharacter& l) { return l.name == c.name; });
        if (entry == list.end()) {
            if (present) loadCharacterImages(engine, i);
            continue;
        }
        if (present) {
            entry->mark = '0';
        } else if (entry->mark == '0' && !keepsImages(engine, entry->definition)) {
            entry->mark = '1';
        } else if (entry->mark == '2') {
            // The definition name is copied before the erase, since the entry is gone afterwards.
            const std::string definition = entry->definition;
            list.erase(entry);
            if (!definitionListed(engine, definition)) releaseDefinitionImages(engine, definition);
        }
    }
}

void ageCharacterImageMarks(Engine& engine) {
    for (LoadedCharacter& l : engine.motion.loadedCharacters)
        if (l.mark == '1') l.mark = '2';
}

}  // namespace tessaly
