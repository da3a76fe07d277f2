// A small SWF writer for tests: movies are built tag by tag, with helpers for the
// records the player reads (shapes with solid, gradient and bitmap fills, placements,
// sprites, buttons, actions, bitmaps, sounds), and written uncompressed, zlib or LZMA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::test {

class BitWriter {
public:
    void ubits(uint32_t value, int count);
    void sbits(int32_t value, int count);
    void align();
    void u8(uint8_t value);
    void u16(uint16_t value);
    void u32(uint32_t value);
    void bytes(const std::vector<uint8_t>& data);
    void string(const std::string& text);
    // Rectangle in twips.
    void rect(int xMin, int xMax, int yMin, int yMax);
    // Scale (1.0 = 1), rotate/skew and translation in twips.
    void matrix(double sx, double sy, double r0, double r1, int tx, int ty);
    void translate(int tx, int ty) { matrix(1, 1, 0, 0, tx, ty); }
    // Multiply terms in 1/256 and add terms, red green blue alpha.
    void colourTransform(const int (&mul)[4], const int (&add)[4]);
    void rgba(uint32_t rgba);  // 0xRRGGBBAA
    std::vector<uint8_t> data;

private:
    int bit_ = 0;
};

// Bits a signed value needs.
int signedBits(int32_t value);

struct ShapeEdge {
    int x, y;  // end point in twips, absolute
    std::optional<std::pair<int, int>> control;  // a quadratic curve's control point
};

struct ShapeOutline {
    int startX, startY;
    std::vector<ShapeEdge> edges;
    int fill1 = 1;  // 0 = none
    int fill0 = 0;
    int line = 0;
};

// Fill style records (DefineShape3 colours, RGBA).
std::vector<uint8_t> solidFill(uint32_t rgba);
std::vector<uint8_t> linearFill(uint32_t fromRgba, uint32_t toRgba, double sx, int tx, int ty);
std::vector<uint8_t> radialFill(uint32_t innerRgba, uint32_t outerRgba, double scale, int tx, int ty);
// A focal gradient (DefineShape4): the focal point from -1 to 1 along the x axis.
std::vector<uint8_t> focalFill(uint32_t innerRgba, uint32_t outerRgba, double scale, int tx, int ty, double focalPoint);
std::vector<uint8_t> bitmapFill(uint16_t bitmapId, double sx, double sy, int tx, int ty, bool clipped = true,
                                bool smoothed = true);

// Outline of an axis-aligned rectangle in pixels.
ShapeOutline rectangle(int x, int y, int width, int height, int fill = 1);

// Caps (0 round, 1 none, 2 square) and join (0 round, 1 bevel, 2 miter) of DefineShape4
// line styles.
struct LineEnds {
    int cap = 0, join = 0;
    double miterLimit = 3;
};

class SwfWriter {
public:
    SwfWriter(int widthPixels, int heightPixels, double frameRate, int version = 8);

    void tag(uint16_t code, const std::vector<uint8_t>& body);
    void background(uint32_t rgb);
    // DefineShape3 (or 4 with nonZero) with the given fill and line styles.
    void shape(uint16_t id, const std::vector<std::vector<uint8_t>>& fills, const std::vector<ShapeOutline>& outlines,
               int shapeVersion = 3, bool nonZero = false, std::vector<std::pair<int, uint32_t>> lines = {},
               LineEnds ends = {});
    // PlaceObject2; translation in pixels.
    void place(int depth, uint16_t id, int x = 0, int y = 0, int clipDepth = 0);
    // DefineMorphShape: one outline, the same at both ends, filled with a radial gradient
    // whose centre colour goes from startInner to endInner.
    void radialMorph(uint16_t id, const ShapeOutline& outline, uint32_t startInner, uint32_t endInner,
                     uint32_t outerRgba);
    // PlaceObject2 moving the object at `depth` to a morph ratio (0 to 65535).
    void showRatio(int depth, uint16_t ratio);
    void placeScaled(int depth, uint16_t id, double scale, int x, int y);
    // PlaceObject2 with an instance name.
    void placeNamed(int depth, uint16_t id, const std::string& name);
    void moveTo(int depth, int x, int y);
    void fade(int depth, int alphaMul256);
    void remove(int depth);
    void showFrame();
    void label(const std::string& name);
    // DoAction with the given action records (see action helpers).
    void actions(const std::vector<std::vector<uint8_t>>& list);
    // DefineSprite whose body is another writer's tags (frames of its own).
    void sprite(uint16_t id, const SwfWriter& body, int frames);
    // DefineButton2: up and over/down characters, hit area = the up one unless a hit
    // shape is given; actions on release.
    void button(uint16_t id, uint16_t upShape, uint16_t downShape, const std::vector<std::vector<uint8_t>>& onRelease,
                uint16_t hitShape = 0);
    // DefineBitsLossless2 from straight RGBA pixels.
    void losslessBitmap(uint16_t id, int width, int height, const std::vector<uint8_t>& rgba);
    // DefineSound: format 0/3 PCM, 1 ADPCM, 2 MP3; rate index 0..3 (5.5 to 44 kHz).
    void sound(uint16_t id, int format, int rateIndex, bool sixteenBit, bool stereo, uint32_t samples,
               const std::vector<uint8_t>& data);
    void startSound(uint16_t id, bool stop = false);
    // DefineEditText with a device font: bounds in pixels, font height in pixels.
    void editText(uint16_t id, int width, int height, const std::string& text, int fontHeight, uint32_t rgba,
                  bool html = false);
    void soundStreamHead(int format, int rateIndex, bool sixteenBit, bool stereo, int samplesPerFrame);
    void soundStreamBlock(const std::vector<uint8_t>& data);
    void end();

    std::vector<uint8_t> fws() const;
    std::vector<uint8_t> cws() const;
    std::vector<uint8_t> zws() const;
    // The tag stream written so far (for sprite bodies).
    const std::vector<uint8_t>& tags() const { return tags_; }

private:
    std::vector<uint8_t> headerBody() const;
    int width_, height_;
    double frameRate_;
    int version_;
    int frames_ = 0;
    std::vector<uint8_t> tags_;
};

// Action records.
std::vector<uint8_t> actionStop();
std::vector<uint8_t> actionPlay();
std::vector<uint8_t> actionNextFrame();
std::vector<uint8_t> actionPreviousFrame();
std::vector<uint8_t> actionGotoFrame(int frame);  // 0-based
std::vector<uint8_t> actionGotoLabel(const std::string& label);
std::vector<uint8_t> actionGetUrl(const std::string& url);
std::vector<uint8_t> actionUnknown(uint8_t code);
// Stack actions: a push of the given values (see the push value helpers), a constant
// pool, a computed goto (frame from the stack), tellTarget by name or from the stack.
std::vector<uint8_t> actionPush(const std::vector<std::vector<uint8_t>>& values);
std::vector<uint8_t> pushString(const std::string& text);
std::vector<uint8_t> pushFloat(float value);
std::vector<uint8_t> pushDouble(double value);
std::vector<uint8_t> pushInteger(int32_t value);
std::vector<uint8_t> pushBoolean(bool value);
std::vector<uint8_t> pushNull();
std::vector<uint8_t> pushRegister(uint8_t index);
std::vector<uint8_t> pushConstant(uint16_t index);  // 8-bit index below 256
std::vector<uint8_t> actionConstantPool(const std::vector<std::string>& constants);
std::vector<uint8_t> actionGotoFrame2(bool play, int sceneBias = 0);
std::vector<uint8_t> actionSetTarget(const std::string& target);
std::vector<uint8_t> actionSetTarget2();
std::vector<uint8_t> actionGetUrl2();
std::vector<uint8_t> actionPop();
std::vector<uint8_t> actionStoreRegister(uint8_t index);

}  // namespace tessaly::test
