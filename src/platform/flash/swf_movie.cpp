// The tag stream: definitions go to the dictionary, control tags to the frames of the
// timeline being read (the root, or a sprite's own).
#include "platform/flash/swf_movie.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/flash/swf_bitmaps.h"
#include "platform/flash/swf_reader.h"
#include "platform/flash/swf_shapes.h"
#include "platform/flash/swf_text.h"

namespace tessaly::swf {

namespace {

// The largest number of frames a timeline keeps: a frame costs a vector even when
// empty, and a lying ShowFrame run must not cost unbounded memory.
constexpr size_t kMaxFrames = 1u << 16;
// Decoded bitmaps of one movie at most: a few kilobytes of packed data can stand for a
// large picture, and a movie may hold many.
constexpr size_t kMaxBitmapBytes = size_t{512} << 20;

// State shared by the whole read, nested sprite streams included: the movie being filled, the
// latest JPEGTables body, which every later bitmap tag is handed, and the count of decoded RGBA
// bytes that onDefineBits checks against kMaxBitmapBytes.
struct Reading {
    Movie& movie;
    const PictureDecoders& decoders;
    std::vector<uint8_t> jpegTables;
    size_t bitmapBytes = 0;
};

// Built afresh for each tag. root is false inside a sprite, and a problem still set after the
// handler returns ends the whole read.
struct TagContext {
    Reading& reading;
    Timeline& timeline;
    bool root;
    std::string problem;  // set by a handler that finds the tag malformed
};

Frame& currentFrame(Timeline& timeline) {
    // Frame 0 is created lazily, so tags that come before any ShowFrame land in it.
    if (timeline.frames.empty()) timeline.frames.emplace_back();
    return timeline.frames.back();
}

// The ShowFrame before End opens no frame.
void dropClosingFrame(Timeline& timeline) {
    // At least one frame is always kept, and only a trailing frame with no tags and no label goes.
    // E.g. PlaceObject, ShowFrame, End leaves [place] and [], and [] is dropped.
    if (timeline.frames.size() > 1 && timeline.frames.back().tags.empty() && timeline.frames.back().label.empty())
        timeline.frames.pop_back();
}

void define(TagContext& c, uint16_t id, Character character) {
    if (!c.root) return;  // sprites hold control tags only
    // A later definition of an id already present replaces the earlier one.
    c.reading.movie.dictionary.insert_or_assign(id, std::move(character));
}

// --- Actions ---------------------------------------------------------------------

// The values of a push action, up to the first that does not fit in its record.
std::vector<PushedValue> readPushed(BitReader& in) {
    // Each value is a type byte and a body whose size the type sets, read up to the end of the
    // action's record.
    std::vector<PushedValue> values;
    while (in.remaining() > 0) {
        PushedValue v;
        const uint8_t type = in.u8();
        switch (type) {
        case 0: v.kind = PushedValue::Kind::string, v.text = in.string(); break;
        case 1: {
            const uint32_t bits = in.u32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            v.kind = PushedValue::Kind::number, v.number = f;
            break;
        }
        case 2: v.kind = PushedValue::Kind::null; break;
        case 3: v.kind = PushedValue::Kind::undefined; break;
        case 4: v.kind = PushedValue::Kind::registerValue, v.number = in.u8(); break;
        case 5: v.kind = PushedValue::Kind::boolean, v.number = in.u8() != 0; break;
        case 6: {
            // The high word comes first, each word little-endian.
            const uint64_t high = in.u32(), low = in.u32();
            // E.g. 1.0 arrives as 00 00 F0 3F 00 00 00 00: high is 0x3FF00000 and low is 0, giving
            // 0x3FF0000000000000.
            const uint64_t bits = high << 32 | low;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            v.kind = PushedValue::Kind::number, v.number = d;
            break;
        }
        case 7: v.kind = PushedValue::Kind::number, v.number = static_cast<int32_t>(in.u32()); break;
        case 8: v.kind = PushedValue::Kind::constant, v.number = in.u8(); break;
        case 9: v.kind = PushedValue::Kind::constant, v.number = in.u16(); break;
        default: return values;  // an unknown type: its size is unknown too
        }
        // A value cut off by the record's end is dropped rather than pushed with zeroed fields.
        if (in.failed()) break;
        values.push_back(std::move(v));
    }
    return values;
}

// body holds only this action's bytes, so nothing read here shifts the outer stream. frame doubles
// as the register number for StoreRegister, and codes not listed leave their bytes unread.
void readActionBody(Action& action, BitReader& body) {
    switch (action.code) {
    case actionGotoFrame: action.frame = body.u16(); break;
    case actionGotoLabel:
    case actionGetUrl:
    case actionSetTarget: action.label = body.string(); break;
    case actionStoreRegister: action.frame = body.u8(); break;
    case actionPush: action.pushed = readPushed(body); break;
    case actionConstantPool: {
        const uint16_t count = body.u16();
        // The stated count holds only while bytes remain: a count of 65535 over a short body stops
        // at the body's end.
        for (uint16_t i = 0; i < count && body.remaining() > 0; ++i) action.constants.push_back(body.string());
        break;
    }
    case actionGotoFrame2: {
        const uint8_t flags = body.u8();
        action.play = flags & 0x01;
        if (flags & 0x02) action.frame = body.u16();
        break;
    }
    default: break;
    }
}

}  // namespace

ActionList readActions(BitReader& in) {
    ActionList list;
    // The list ends at a zero code or when the reader fails. Codes below 0x80 carry nothing after
    // them, and the others carry a 16-bit length and that many bytes.
    while (!in.failed()) {
        Action action;
        action.code = in.u8();
        if (action.code == 0) break;
        if (action.code < 0x80) {
            list.push_back(action);
            continue;
        }
        const uint16_t length = in.u16();
        // Taking the body with bytes() moves in past the whole stated length, whatever
        // readActionBody consumes. A length past the end fails in, so this action is kept with an
        // empty body and the loop then stops.
        BitReader body(in.bytes(length));
        readActionBody(action, body);
        list.push_back(std::move(action));
    }
    return list;
}

namespace {

// --- Control tags ----------------------------------------------------------------

void onShowFrame(TagContext& c, BitReader&, uint16_t) {
    // This makes sure frame 0 exists first, so a ShowFrame as the very first tag closes an empty
    // frame 0 and opens frame 1.
    currentFrame(c.timeline);
    // A run of ShowFrames stops at kMaxFrames, and the problem ends the read.
    if (c.timeline.frames.size() >= kMaxFrames) {
        c.problem = "too many frames";
        return;
    }
    c.timeline.frames.emplace_back();
}

void addTag(TagContext& c, FrameTag tag) { currentFrame(c.timeline).tags.push_back(std::move(tag)); }

void onPlaceObject(TagContext& c, BitReader& in, uint16_t) {
    FrameTag tag;
    PlaceObject& p = tag.placement;
    p.characterId = in.u16();
    p.depth = in.u16();
    p.matrix = in.matrix();
    if (in.remaining() > 0) p.colourTransform = in.colourTransform(false);
    addTag(c, std::move(tag));
}

void onPlaceObject23(TagContext& c, BitReader& in, uint16_t code) {
    FrameTag tag;
    PlaceObject& p = tag.placement;
    const uint8_t flags = in.u8();
    const uint8_t flags2 = code == tagPlaceObject3 ? in.u8() : 0;
    p.move = flags & 0x01;
    p.depth = in.u16();
    // The name is read only to reach the fields after it. It is present when flags2 has 0x08, or
    // has 0x10 together with the character bit 0x02.
    if ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))) in.string();  // class name
    if (flags & 0x02) p.characterId = in.u16();
    if (flags & 0x04) p.matrix = in.matrix();
    if (flags & 0x08) p.colourTransform = in.colourTransform(true);
    if (flags & 0x10) p.ratio = in.u16();
    if (flags & 0x20) p.name = in.string();
    if (flags & 0x40) p.clipDepth = in.u16();
    addTag(c, std::move(tag));
}

void onRemoveObject(TagContext& c, BitReader& in, uint16_t code) {
    FrameTag tag;
    tag.kind = FrameTag::remove;
    // RemoveObject has a character id before the depth, which is read and dropped; RemoveObject2
    // has the depth only.
    if (code == tagRemoveObject) in.u16();
    tag.placement.depth = in.u16();
    addTag(c, std::move(tag));
}

void onDoAction(TagContext& c, BitReader& in, uint16_t) {
    FrameTag tag;
    tag.kind = FrameTag::actions;
    tag.actionList = readActions(in);
    addTag(c, std::move(tag));
}

void onFrameLabel(TagContext& c, BitReader& in, uint16_t) { currentFrame(c.timeline).label = in.string(); }

void onStartSound(TagContext& c, BitReader& in, uint16_t code) {
    FrameTag tag;
    tag.kind = FrameTag::startSound;
    if (code == tagStartSound2) {
        in.string();  // class name: sounds of ActionScript 3 movies are not played
        return;
    }
    tag.sound.soundId = in.u16();
    // Flag 0x20 stops the sound and 0x10 sets noMultiple. The 32-bit values under 0x01 and 0x02
    // are skipped, and 0x04 brings a loop count; any bytes after that stay unread.
    const uint8_t flags = in.u8();
    tag.sound.stop = flags & 0x20;
    tag.sound.noMultiple = flags & 0x10;
    if (flags & 0x01) in.u32();
    if (flags & 0x02) in.u32();
    if (flags & 0x04) tag.sound.loops = in.u16();
    addTag(c, std::move(tag));
}

SoundFormat readSoundFormat(uint8_t bits) {
    static constexpr std::array<int, 4> kRates = {5512, 11025, 22050, 44100};
    // The high nibble is the format, bits 2 and 3 index the rate table, and bits 1 and 0 fill the
    // last two members. E.g. 0x3E gives format 3, index 3 (44100), then true and false.
    return {bits >> 4, kRates[(bits >> 2) & 3], bool(bits & 2), bool(bits & 1)};
}

void onSoundStreamHead(TagContext& c, BitReader& in, uint16_t) {
    in.u8();  // the playback format the authoring tool suggests
    const SoundFormat format = readSoundFormat(in.u8());
    if (c.root) c.reading.movie.streamFormat = format;
}

void onSoundStreamBlock(TagContext& c, BitReader& in, uint16_t) {
    if (!c.root) return;  // sprites' streams are not played
    FrameTag tag;
    tag.kind = FrameTag::streamBlock;
    const auto data = in.rest();
    tag.data.assign(data.begin(), data.end());
    addTag(c, std::move(tag));
}

// --- Definitions -----------------------------------------------------------------

void onDefineShape(TagContext& c, BitReader& in, uint16_t code) {
    // Any code other than the first three is taken as version 4; of the rows in kHandlers, only
    // DefineShape4 reaches it.
    const int version = code == tagDefineShape ? 1 : code == tagDefineShape2 ? 2 : code == tagDefineShape3 ? 3 : 4;
    const uint16_t id = in.u16();
    Shape shape;
    shape.bounds = in.rect();
    if (version == 4) {
        // Version 4 adds a second rectangle, which is read and dropped, and a flags byte of which
        // only bit 0x04 is kept, as nonZero.
        in.rect();
        shape.nonZero = (in.u8() & 0x04) != 0;
    }
    readShapeWithStyles(in, version, shape);
    define(c, id, std::move(shape));
}

void onDefineMorphShape(TagContext& c, BitReader& in, uint16_t code) {
    const uint16_t id = in.u16();
    MorphShape morph;
    readMorphShape(in, code == tagDefineMorphShape ? 1 : 2, morph);
    define(c, id, std::move(morph));
}

void readTagStream(Reading& reading, BitReader& in, Timeline& timeline, bool root);

void onDefineSprite(TagContext& c, BitReader& in, uint16_t) {
    const uint16_t id = in.u16();
    in.u16();  // frame count: the frames read are what counts
    if (!c.root) return;
    Sprite sprite;
    // The nested read uses the sprite tag's bounded body, so it ends at the sprite's End tag or
    // its last byte. A problem it sets lands in the movie and stops the outer loop too.
    readTagStream(c.reading, in, sprite.timeline, false);
    dropClosingFrame(sprite.timeline);
    define(c, id, std::move(sprite));
}

ButtonRecord readButtonRecord(BitReader& in, uint8_t flags, bool withColour) {
    ButtonRecord r;
    r.up = flags & 0x01;
    r.over = flags & 0x02;
    r.down = flags & 0x04;
    r.hitTest = flags & 0x08;
    r.characterId = in.u16();
    r.depth = in.u16();
    r.matrix = in.matrix();
    if (withColour) r.colourTransform = in.colourTransform(true);
    return r;
}

// Records up to their end byte; false when a record carries filters or a blend mode,
// which would need parsing the player does not do (the records read so far stay).
bool readButtonRecords(BitReader& in, Button& button, bool second) {
    while (!in.failed()) {
        const uint8_t flags = in.u8();
        if (flags == 0) return true;
        button.records.push_back(readButtonRecord(in, flags, second));
        // The record carrying bit 0x10 or 0x20 is pushed before returning false, so it stays with
        // the others.
        if (flags & 0x30) return false;
    }
    return false;
}

void onDefineButton(TagContext& c, BitReader& in, uint16_t) {
    const uint16_t id = in.u16();
    Button button;
    // When the records stop early or the reader fails, no actions are read and the button is
    // defined with its records only.
    if (readButtonRecords(in, button, false)) button.onRelease = readActions(in);
    define(c, id, std::move(button));
}

constexpr uint16_t kOverDownToOverUp = 0x0008;  // the release of a press on the button

void onDefineButton2(TagContext& c, BitReader& in, uint16_t) {
    const uint16_t id = in.u16();
    in.u8();  // track as menu
    const size_t offsetAt = in.position();
    // The action offset counts from the offset field itself, and 0 means no actions. E.g. a field
    // at position 3 holding 40 puts the first condition record at 43.
    const uint16_t offset = in.u16();
    const size_t actionsAt = offsetAt + offset;
    Button button;
    readButtonRecords(in, button, true);
    if (offset != 0 && !in.failed()) {
        // Records cut short by readButtonRecords leave the reader before the actions; this skip
        // reaches them.
        if (actionsAt > in.position()) in.skip(actionsAt - in.position());
        while (!in.failed() && in.remaining() >= 4) {
            // Each condition record is a 16-bit size that counts these four bytes, a 16-bit
            // condition mask and its actions. Size 0 marks the last record, whose actions run to
            // the end of the tag. E.g. size 20 gives 16 bytes of actions.
            const uint16_t size = in.u16();
            const uint16_t conditions = in.u16();
            BitReader body(size >= 4 ? in.bytes(size - 4) : in.rest());
            if (conditions & kOverDownToOverUp) {
                // Only the actions of records with the release condition are kept, appended in tag
                // order.
                ActionList list = readActions(body);
                button.onRelease.insert(button.onRelease.end(), list.begin(), list.end());
            }
            if (size == 0) break;
        }
    }
    define(c, id, std::move(button));
}

void onJpegTables(TagContext& c, BitReader& in, uint16_t) {
    const auto data = in.rest();
    c.reading.jpegTables.assign(data.begin(), data.end());
}

void onDefineBits(TagContext& c, BitReader& in, uint16_t code) {
    const uint16_t id = in.u16();
    std::optional<Bitmap> bitmap = readBitmapTag(in, code, c.reading.jpegTables, c.reading.decoders);
    if (!bitmap) return;
    // Bytes are counted before the check, so the bitmap that crosses the limit is itself left out,
    // and its problem ends the read.
    c.reading.bitmapBytes += bitmap->rgba.size();
    if (c.reading.bitmapBytes > kMaxBitmapBytes) {
        c.problem = "brings more than 512 MB of pictures";
        return;
    }
    define(c, id, std::move(*bitmap));
}

void onSetBackground(TagContext& c, BitReader& in, uint16_t) {
    if (c.root) c.reading.movie.background = in.rgb();
}

void onDefineSound(TagContext& c, BitReader& in, uint16_t) {
    const uint16_t id = in.u16();
    Sound sound;
    sound.format = readSoundFormat(in.u8());
    sound.sampleCount = in.u32();
    const auto data = in.rest();
    sound.data.assign(data.begin(), data.end());
    define(c, id, std::move(sound));
}

void onDefineFont(TagContext& c, BitReader& in, uint16_t code) {
    const uint16_t id = in.u16();
    Font font = code == tagDefineFont ? readFont1(in) : readFont23(in, code == tagDefineFont3);
    define(c, id, std::move(font));
}

void onDefineText(TagContext& c, BitReader& in, uint16_t code) {
    const uint16_t id = in.u16();
    define(c, id, readText(in, code == tagDefineText2));
}

void onDefineEditText(TagContext& c, BitReader& in, uint16_t) {
    const uint16_t id = in.u16();
    define(c, id, readEditText(in));
}

using Handler = void (*)(TagContext&, BitReader&, uint16_t);

struct HandlerRow {
    uint16_t code;
    Handler handler;
    bool control;  // allowed inside sprites
};

// Codes not listed here are skipped and noted; inside a sprite, only the rows marked true run.
constexpr HandlerRow kHandlers[] = {
    {tagShowFrame, onShowFrame, true},
    {tagPlaceObject, onPlaceObject, true},
    {tagPlaceObject2, onPlaceObject23, true},
    {tagPlaceObject3, onPlaceObject23, true},
    {tagRemoveObject, onRemoveObject, true},
    {tagRemoveObject2, onRemoveObject, true},
    {tagDoAction, onDoAction, true},
    {tagFrameLabel, onFrameLabel, true},
    {tagStartSound, onStartSound, true},
    {tagStartSound2, onStartSound, true},
    {tagSoundStreamHead, onSoundStreamHead, true},
    {tagSoundStreamHead2, onSoundStreamHead, true},
    {tagSoundStreamBlock, onSoundStreamBlock, true},
    {tagDefineShape, onDefineShape, false},
    {tagDefineShape2, onDefineShape, false},
    {tagDefineShape3, onDefineShape, false},
    {tagDefineShape4, onDefineShape, false},
    {tagDefineMorphShape, onDefineMorphShape, false},
    {tagDefineMorphShape2, onDefineMorphShape, false},
    {tagDefineSprite, onDefineSprite, false},
    {tagDefineButton, onDefineButton, false},
    {tagDefineButton2, onDefineButton2, false},
    {tagJpegTables, onJpegTables, false},
    {tagDefineBits, onDefineBits, false},
    {tagDefineBitsJpeg2, onDefineBits, false},
    {tagDefineBitsJpeg3, onDefineBits, false},
    {tagDefineBitsLossless, onDefineBits, false},
    {tagDefineBitsLossless2, onDefineBits, false},
    {tagSetBackgroundColour, onSetBackground, false},
    {tagDefineSound, onDefineSound, false},
    {tagDefineFont, onDefineFont, false},
    {tagDefineFont2, onDefineFont, false},
    {tagDefineFont3, onDefineFont, false},
    {tagDefineText, onDefineText, false},
    {tagDefineText2, onDefineText, false},
    {tagDefineEditText, onDefineEditText, false},
};

const HandlerRow* handlerFor(uint16_t code) {
    for (const HandlerRow& row : kHandlers)
        if (row.code == code) return &row;
    return nullptr;
}

void noteSkipped(Movie& movie, uint16_t code) {
    const std::string name = "tag " + std::to_string(code);
    if (std::find(movie.skippedTags.begin(), movie.skippedTags.end(), name) == movie.skippedTags.end())
        movie.skippedTags.push_back(name);
}

void readTagStream(Reading& reading, BitReader& in, Timeline& timeline, bool root) {
    Movie& movie = reading.movie;
    while (movie.problem.empty() && in.remaining() >= 2) {
        const size_t tagStart = in.position();
        // The header's top ten bits are the code and its low six the length; 0x3F means a 32-bit
        // length follows. E.g. 0x0040 is code 1 with length 0, and 0x00BF is code 2 with a long
        // length.
        const uint16_t header = in.u16();
        const uint16_t code = header >> 6;
        uint32_t length = header & 0x3F;
        if (length == 0x3F) length = in.u32();
        if (in.failed() || length > in.remaining()) {
            // Adding 8 turns the position in the body back into an offset in the uncompressed
            // file, whose first 8 bytes the container takes off.
            movie.problem = "tag " + std::to_string(code) + " at byte " + std::to_string(tagStart + 8) +
                            " runs past the end of the file";
            return;
        }
        // End returns without reading on. For the root, any later bytes are ignored; for a sprite,
        // control goes back to onDefineSprite.
        if (code == tagEnd) return;
        // Each handler reads from its own bounded reader. Bytes it leaves unread are skipped, and
        // reading too far fails body instead of running into the next tag.
        BitReader body(in.bytes(length));
        const HandlerRow* row = handlerFor(code);
        if (!row || (!root && !row->control)) {
            noteSkipped(movie, code);
            continue;
        }
        TagContext context{reading, timeline, root, {}};
        row->handler(context, body, code);
        if (body.failed() && context.problem.empty()) context.problem = "does not fit its length";
        if (!context.problem.empty()) {
            // E.g. code 26 whose header starts at body position 1226 gives "tag 26 at byte 1234
            // does not fit its length".
            movie.problem = "tag " + std::to_string(code) + " at byte " + std::to_string(tagStart + 8) + " " +
                            context.problem;
            return;
        }
    }
}

}  // namespace

std::optional<Movie> readMovie(std::span<const uint8_t> file, const PictureDecoders& decoders, std::string& error) {
    // Only a bad container or a cut-short header returns nullopt. Any later trouble still returns
    // a movie, with the frames read so far and problem set.
    std::optional<Container> container = openContainer(file, error);
    if (!container) return std::nullopt;
    Movie movie;
    movie.version = container->version;
    BitReader in(container->body);
    movie.frameSize = in.rect();
    // The rate is 8.8 fixed point: 0x1800 is 6144, giving 24 frames a second.
    movie.frameRate = in.u16() / 256.0;
    movie.frameCount = in.u16();
    if (in.failed()) {
        error = "its header is cut short";
        return std::nullopt;
    }
    Reading reading{movie, decoders, {}};
    readTagStream(reading, in, movie.root, true);
    // A truncated container is reported only when the tags raised no problem of their own, which
    // would name the tag.
    if (movie.problem.empty() && container->truncated) movie.problem = "the file is cut short";
    dropClosingFrame(movie.root);
    return movie;
}

}  // namespace tessaly::swf
