// A movie read from its bytes: the header, the dictionary of characters and the root
// timeline. Reading never fails halfway: the first tag that is truncated, lies about its
// length or does not parse ends the movie there, and `problem` says where.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/flash/swf_types.h"

namespace tessaly::swf {

// Picture decoders the movie's bitmaps go through (JPEG, and the PNG and GIF pictures
// newer movies store in DefineBitsJPEG2); each returns nullopt for bytes it cannot read.
struct PictureDecoders {
    std::function<std::optional<Bitmap>(std::span<const uint8_t>)> jpeg, png, gif;
};

struct Movie {
    int version = 0;
    Rect frameSize;
    double frameRate = 12;
    int frameCount = 0;  // as the header states it; the timeline holds what was read
    Rgba background{255, 255, 255, 255};
    std::map<uint16_t, Character> dictionary;
    Timeline root;
    std::optional<SoundFormat> streamFormat;  // the root timeline's streaming sound
    std::string problem;                      // empty when the whole file was read
    std::vector<std::string> skippedTags;     // kinds of tags the player does not use

    template <class T>
    const T* find(uint16_t id) const {
        const auto found = dictionary.find(id);
        return found == dictionary.end() ? nullptr : std::get_if<T>(&found->second);
    }
};

class BitReader;
// An action list up to its end action.
ActionList readActions(BitReader& in);

std::optional<Movie> readMovie(std::span<const uint8_t> file, const PictureDecoders& decoders, std::string& error);

// Tag codes the player knows.
enum TagCode : uint16_t {
    tagEnd = 0,
    tagShowFrame = 1,
    tagDefineShape = 2,
    tagPlaceObject = 4,
    tagRemoveObject = 5,
    tagDefineBits = 6,
    tagDefineButton = 7,
    tagJpegTables = 8,
    tagSetBackgroundColour = 9,
    tagDefineFont = 10,
    tagDefineText = 11,
    tagDoAction = 12,
    tagDefineSound = 14,
    tagStartSound = 15,
    tagSoundStreamHead = 18,
    tagSoundStreamBlock = 19,
    tagDefineBitsLossless = 20,
    tagDefineBitsJpeg2 = 21,
    tagDefineShape2 = 22,
    tagPlaceObject2 = 26,
    tagRemoveObject2 = 28,
    tagDefineShape3 = 32,
    tagDefineText2 = 33,
    tagDefineButton2 = 34,
    tagDefineBitsJpeg3 = 35,
    tagDefineBitsLossless2 = 36,
    tagDefineEditText = 37,
    tagDefineSprite = 39,
    tagFrameLabel = 43,
    tagSoundStreamHead2 = 45,
    tagDefineMorphShape = 46,
    tagDefineFont2 = 48,
    tagPlaceObject3 = 70,
    tagDefineFont3 = 75,
    tagDefineShape4 = 83,
    tagDefineMorphShape2 = 84,
    tagStartSound2 = 89,
};

// Action codes the player runs.
enum ActionCode : uint8_t {
    actionNextFrame = 0x04,
    actionPreviousFrame = 0x05,
    actionPlay = 0x06,
    actionStop = 0x07,
    actionGotoFrame = 0x81,
    actionGetUrl = 0x83,
    actionGotoLabel = 0x8C,
    actionPop = 0x17,
    actionSetTarget2 = 0x20,
    actionStoreRegister = 0x87,
    actionConstantPool = 0x88,
    actionSetTarget = 0x8B,
    actionPush = 0x96,
    actionGetUrl2 = 0x9A,
    actionGotoFrame2 = 0x9F,
};

}  // namespace tessaly::swf
