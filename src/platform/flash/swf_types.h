// The geometry and colour records of SWF movies: twips (1/20 pixel), affine matrices,
// colour transforms and the character kinds a movie defines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaly::swf {

struct Point {
    double x = 0, y = 0;
};

struct Rect {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after inner: (this * inner)(p) = this(inner(p)).
    Matrix operator*(const Matrix& inner) const {
        return {a * inner.a + c * inner.b,       b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,       b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    // A singular matrix inverts to the identity (nothing sensible maps back).
    Matrix inverse() const {
        const double det = a * d - b * c;
        if (det == 0) return {};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
};

// Channel values 0..255 in the order red, green, blue, alpha.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// result = clamp(value * mul + add), per channel.
struct ColourTransform {
    double mul[4] = {1, 1, 1, 1};
    double add[4] = {0, 0, 0, 0};

    Rgba apply(Rgba c) const;
    ColourTransform operator*(const ColourTransform& inner) const;
};

struct GradientStop {
    uint8_t ratio = 0;
    Rgba colour;
};

enum class FillKind { solid, linear, radial, bitmap };

struct FillStyle {
    FillKind kind = FillKind::solid;
    Rgba colour;
    Matrix matrix;  // gradient or bitmap space to shape space
    std::vector<GradientStop> stops;
    double focalPoint = 0;
    uint16_t bitmapId = 0;
    bool repeating = false;
    bool smoothed = true;
};

enum class LineCap : uint8_t { round, none, square };
enum class LineJoin : uint8_t { round, bevel, miter };

struct LineStyle {
    double width = 20;  // twips
    Rgba colour;
    LineCap startCap = LineCap::round, endCap = LineCap::round;
    LineJoin join = LineJoin::round;
    double miterLimit = 3;  // longest miter from the corner, in line widths
    bool noClose = false;   // a path ending where it began is not joined there
};

struct Edge {
    Point from, control, to;
    bool curved = false;
};

// A run of edges drawn with the same styles; indices are 1-based into the shape's
// style lists (0 = none), already offset past earlier style blocks.
struct ShapePath {
    int fill0 = 0, fill1 = 0, line = 0;
    std::vector<Edge> edges;
};

struct Shape {
    Rect bounds;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapePath> paths;
    bool nonZero = false;  // winding rule of DefineShape4; even-odd otherwise
};

// A morph keeps start and end shapes whose edges correspond one to one.
struct MorphShape {
    Shape start, end;
};

struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight (not premultiplied) alpha
};

struct Font {
    std::vector<Shape> glyphs;
    std::vector<uint16_t> codes;
    bool emSquare20 = false;  // DefineFont3 glyphs are in twentieths of a twip
};

struct TextGlyph {
    int index = 0;
    double x = 0;  // advance offset in text space
};

struct TextRecord {
    uint16_t fontId = 0;
    Rgba colour;
    double x = 0, y = 0, height = 240;
    std::vector<TextGlyph> glyphs;
};

struct Text {
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
};

struct EditText {
    Rect bounds;
    Rgba colour;
    double height = 240;
    std::string initialText;
    int align = 0;  // 0 left, 1 right, 2 centre, 3 justify
    bool hasText = false;
    bool html = false;
};

// A value a push action puts on the stack as written in the movie.
struct PushedValue {
    enum class Kind : uint8_t { string, number, null, undefined, boolean, registerValue, constant };
    Kind kind = Kind::undefined;
    double number = 0;  // number, boolean (0 or 1), register or constant index
    std::string text;   // string
};

// One action of an action list; only the kinds the player runs keep their argument.
struct Action {
    uint8_t code = 0;
    int frame = 0;           // gotoFrame; storeRegister's register; gotoFrame2's scene bias
    bool play = false;       // gotoFrame2
    std::string label;       // goToLabel, getURL, setTarget
    std::vector<PushedValue> pushed;     // push
    std::vector<std::string> constants;  // constantPool
};
using ActionList = std::vector<Action>;

struct PlaceObject {
    int depth = 0;
    bool move = false;
    std::optional<uint16_t> characterId;
    std::optional<Matrix> matrix;
    std::optional<ColourTransform> colourTransform;
    std::optional<int> ratio;
    int clipDepth = 0;
    std::optional<std::string> name;  // the instance name actions target it by
};

struct StartSound {
    uint16_t soundId = 0;
    bool stop = false;
    bool noMultiple = false;
    int loops = 1;
};

// What happens on one frame, in tag order.
struct FrameTag {
    enum Kind { place, remove, actions, startSound, streamBlock } kind = place;
    PlaceObject placement;  // place; remove uses placement.depth
    ActionList actionList;
    StartSound sound;
    std::vector<uint8_t> data;  // a streaming sound block
};

struct Frame {
    std::vector<FrameTag> tags;
    std::string label;
};

struct Timeline {
    std::vector<Frame> frames;
};

// Sound in one of the formats movies carry: 0/3 PCM, 1 ADPCM, 2 MP3, others unsupported.
struct SoundFormat {
    int format = 0;
    int rate = 44100;
    bool sixteenBit = true;
    bool stereo = false;
};

struct Sound {
    SoundFormat format;
    uint32_t sampleCount = 0;
    std::vector<uint8_t> data;
};

struct ButtonRecord {
    bool up = false, over = false, down = false, hitTest = false;
    uint16_t characterId = 0;
    int depth = 0;
    Matrix matrix;
    ColourTransform colourTransform;
};

struct Button {
    std::vector<ButtonRecord> records;
    ActionList onRelease;
};

struct Sprite {
    Timeline timeline;
};

using Character = std::variant<Shape, MorphShape, Sprite, Bitmap, Font, Text, EditText, Button, Sound>;

}  // namespace tessaly::swf
