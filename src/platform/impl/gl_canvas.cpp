#include "platform/impl/gl_canvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/impl/gl_functions.h"
#include "platform/impl/output_area.h"

namespace tessaly {
namespace {

// Vertex colours are uploaded as the game's 0xAABBGGRR words, read by GL as R, G, B, A
// bytes; that holds on little-endian machines only.
static_assert(std::endian::native == std::endian::little);

struct Vertex {
    float x, y, u, v;
    Colour colour;
};


struct BlendState {
    bool enabled;
    GLenum equation, source, destination;
};

// Indexed by BlendMode. Alpha is blended with the same factors as colour.
constexpr std::array<BlendState, 6> kBlendStates{{
    {false, GL_FUNC_ADD, GL_ONE, GL_ZERO},                      // opaque
    {true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},  // alpha
    {true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},                  // add
    {true, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},     // subtract
    {true, GL_FUNC_ADD, GL_ZERO, GL_SRC_COLOR},                 // multiply
    {true, GL_MIN, GL_ONE, GL_ONE},                             // minimum
}};

constexpr const char* kVertexShader = R"(#version 330 core
in vec2 position;
in vec2 texCoord;
in vec4 colour;
uniform vec2 surfaceSize;
out vec2 uv;
out vec4 tint;
void main() {
    uv = texCoord;
    tint = colour;
    // A negative height draws upside down: the window has its bottom row first.
    gl_Position = vec4(position / surfaceSize * 2.0 - sign(surfaceSize), 0.0, 1.0);
}
)";

// Fully transparent fragments are dropped whatever the blend mode, so colour-keyed
// pixels stay untouched even when an image is drawn opaque.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 uv;
in vec4 tint;
uniform sampler2D image;
out vec4 result;
void main() {
    vec4 c = texture(image, uv) * tint;
    if (c.a < 0.5 / 255.0) discard;
    result = c;
}
)";

// Opaque texels under white: the texels themselves.
constexpr const char* kCopyVertexShader = R"(#version 330 core
in vec2 position;
in vec2 texCoord;
uniform vec2 surfaceSize;
out vec2 uv;
void main() {
    uv = texCoord;
    gl_Position = vec4(position / surfaceSize * 2.0 - sign(surfaceSize), 0.0, 1.0);
}
)";

constexpr const char* kCopyFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D image;
out vec4 result;
void main() { result = texture(image, uv); }
)";

// For opaque texels under an opaque tint, where nothing could be dropped: without the
// discard (and without blending) software rasterisers take their fast paths.
constexpr const char* kPlainFragmentShader = R"(#version 330 core
in vec2 uv;
in vec4 tint;
uniform sampler2D image;
out vec4 result;
void main() { result = texture(image, uv) * tint; }
)";

// Layer stacks (drawLayers over a known colour) run in one pass: the fragment shader
// samples every layer and blends it onto the result in the blend mode's own formula,
// as the fixed-function blending of one draw after another would. A program is made
// for each sequence of blend modes met, unrolled so that sampler indices are constant.
// With the row-shift table, at most 16 textures: the least every OpenGL 3.3 fragment
// shader may sample.
constexpr size_t kMaxLayers = 15;

// Indexed by BlendMode; d is the result so far, c the tinted texel.
constexpr std::array<const char*, 6> kLayerBlends{{
    "d = c;",                                // opaque
    "d = c * c.a + d * (1.0 - c.a);",        // alpha
    "d = min(d + c * c.a, vec4(1.0));",      // add
    "d = max(d - c * c.a, vec4(0.0));",      // subtract
    "d = d * c;",                            // multiply
    "d = min(d, c);",                        // minimum
}};

// Row shifts are read from one row of floats; a row without a shift holds kNoShift.
constexpr float kNoShift = 1e9f;

// What a layer's part of the program may leave out or share, as one character of the key.
enum LayerFlag : int { kRowShifts = 1, kCoversArea = 2, kDrawsEveryTexel = 4, kWhiteTint = 8, kSumsWithPrevious = 16 };
constexpr char kFlagBase = '@';

struct LayerKey {
    BlendMode blend;
    int flags;
};

// `key` holds two characters a layer: '0' + its BlendMode, and kFlagBase + its LayerFlags.
std::vector<LayerKey> parseLayerKey(const std::string& key) {
    std::vector<LayerKey> layers;
    for (size_t i = 0; i + 1 < key.size(); i += 2) layers.push_back({BlendMode(key[i] - '0'), key[i + 1] - kFlagBase});
    return layers;
}

// Layer k's texture coordinate travels in half of varying k / 2.
std::string layerCoordinate(size_t k) { return "uvs[" + std::to_string(k / 2) + (k % 2 ? "].zw" : "].xy"); }

// Each layer's texture coordinate is worked out per vertex and interpolated: software
// GL samples a texture at an interpolated coordinate far faster than at one the
// fragment shader computes. Only a layer with row shifts moves its coordinate per row.
std::string layerVertexShader(const std::vector<LayerKey>& layers) {
    const std::string n = std::to_string(layers.size()), pairs = std::to_string((layers.size() + 1) / 2);
    const bool rowShifts =
        std::any_of(layers.begin(), layers.end(), [](const LayerKey& l) { return l.flags & kRowShifts; });
    std::string source =
        "#version 330 core\nin vec2 position;\nuniform vec2 surfaceSize;\nuniform vec4 maps[" + n +
        "];\nout vec4 uvs[" + pairs + "];\n" + (rowShifts ? "out vec2 pixel;\n" : "") +
        "void main() {\n    gl_Position = vec4(position / surfaceSize * 2.0 - sign(surfaceSize), 0.0, 1.0);\n" +
        (rowShifts ? "    pixel = position;\n" : "");
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string k = std::to_string(i);
        source += "    " + layerCoordinate(i) + " = position * maps[" + k + "].xy + maps[" + k + "].zw;\n";
    }
    return source + "}\n";
}

// Blends that weigh the texel by its alpha: a texel too transparent to be drawn (alpha
// below half a level) changes the result by less than half a level, so they need not
// test for it.
bool weighsByAlpha(BlendMode blend) {
    return blend == BlendMode::alpha || blend == BlendMode::add || blend == BlendMode::subtract;
}

// Consecutive layers adding (or subtracting) under the same tint: each adds
// c * c.a * tint * tint.a, clamped, and clamping once after the sum is the same, so they
// are summed and blended once.
bool summable(BlendMode blend) { return blend == BlendMode::add || blend == BlendMode::subtract; }

// Layer k's sample at its coordinate, used by `use` (which reads the texel c), inside
// the layer's rectangle: pixel centres, as rasterising its quad would cover them.
std::string sampleLayer(const LayerKey& layer, size_t i, const std::string& use) {
    const std::string k = std::to_string(i);
    std::string source = "    {\n        vec2 uv = " + layerCoordinate(i) + ";\n";
    if (layer.flags & kRowShifts)
        source += "        uv.x -= (row >= 0 && float(row) < rowRanges[" + k +
                  "].y ? texelFetch(rowShifts, ivec2(int(rowRanges[" + k +
                  "].x) + row, 0), 0).r : " + std::to_string(kNoShift) + ") * maps[" + k + "].x;\n";
    if ((layer.flags & kRowShifts) || !(layer.flags & kCoversArea))
        source += "        if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThan(uv, vec2(1.0))))\n";
    return source + "        {\n            vec4 c = texture(images[" + k + "], uv);\n" + use + "        }\n    }\n";
}

// Tints, then blends one layer onto d.
std::string blendLayer(const LayerKey& layer, size_t i) {
    const std::string k = std::to_string(i);
    std::string blend = kLayerBlends[size_t(layer.blend)];
    if (!(layer.flags & kDrawsEveryTexel) && !weighsByAlpha(layer.blend))
        blend = "if (c.a >= 0.5 / 255.0) { " + blend + " }";
    const std::string tint = layer.flags & kWhiteTint ? "c.a *= tints[" + k + "].a;" : "c *= tints[" + k + "];";
    return "            " + tint + "\n            " + blend + "\n";
}

// Per pixel a layer costs its sample and its blend; the test that the pixel centre lies
// in the layer's rectangle is left out where the layer covers the whole area, the test
// for a fully transparent texel where the texture is opaque and the tint's alpha is not
// 0 or where the blend weighs the texel by its alpha, a white tint only scales the alpha
// (on software GL the product of all four channels costs about as much as the sample),
// and a run of layers summing under one tint is blended once.
std::string layerFragmentShader(const std::vector<LayerKey>& layers) {
    const std::string n = std::to_string(layers.size()), pairs = std::to_string((layers.size() + 1) / 2);
    const bool rowShifts =
        std::any_of(layers.begin(), layers.end(), [](const LayerKey& l) { return l.flags & kRowShifts; });
    std::string source = "#version 330 core\nin vec4 uvs[" + pairs + "];\nuniform sampler2D images[" + n +
                         "];\nuniform vec4 tints[" + n + "];\nuniform vec4 under;\nout vec4 result;\n";
    if (rowShifts)
        source += "in vec2 pixel;\nuniform vec4 maps[" + n +
                  "];\nuniform sampler2D rowShifts;\nuniform vec2 rowRanges[" + n + "];\n";
    source += "void main() {\n    vec4 d = under;\n    vec4 sum;\n";
    if (rowShifts) source += "    int row = int(floor(pixel.y));\n";
    for (size_t i = 0; i < layers.size(); ++i) {
        const bool sumsWithPrevious = layers[i].flags & kSumsWithPrevious;
        const bool sumsWithNext = i + 1 < layers.size() && (layers[i + 1].flags & kSumsWithPrevious);
        if (!sumsWithPrevious && !sumsWithNext) {
            source += sampleLayer(layers[i], i, blendLayer(layers[i], i));
            continue;
        }
        if (!sumsWithPrevious) source += "    sum = vec4(0.0);\n";
        source += sampleLayer(layers[i], i, "            sum += c * c.a;\n");
        if (sumsWithNext) continue;
        const std::string k = std::to_string(i), weighted = "sum * tints[" + k + "] * tints[" + k + "].a";
        source += layers[i].blend == BlendMode::add ? "    d = min(d + " + weighted + ", vec4(1.0));\n"
                                                    : "    d = max(d - " + weighted + ", vec4(0.0));\n";
    }
    return source + "    result = d;\n}\n";
}

float channel(Colour colour, int shift) { return float((colour >> shift) & 0xFF) / 255.0f; }

struct TextureInfo {
    int width = 0, height = 0;
    bool ownedByTarget = false;
    bool opaque = false;  // every texel has alpha 255 (or the texture has no alpha)
    // A top-left rectangle whose texels all have alpha 255 while every texel outside it
    // has alpha 0, as a picture's tile padded to a larger texture has; 0 x 0 when none.
    int opaqueWidth = 0, opaqueHeight = 0;
};

// The texels of alpha 255 form a top-left rectangle and all others have alpha 0: its
// size, else 0 x 0.
std::pair<int, int> opaqueCorner(const uint8_t* rgba, int width, int height) {
    int right = 0, bottom = 0;
    size_t shown = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t alpha = rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3];
            if (alpha == 0) continue;
            if (alpha != 255) return {0, 0};
            ++shown;
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    // Every texel inside the bounds of the opaque ones is one of them.
    if (shown != size_t(right) * size_t(bottom)) return {0, 0};
    return {right, bottom};
}

// An image drawn at its own size (mirrored or not) on whole pixels samples texel
// centres, where linear filtering gives the texels themselves: nearest is the same and
// costs less.
bool samplesTexelCentres(const RectF& r, const TextureInfo& info) {
    return std::abs(r.width) == float(info.width) && std::abs(r.height) == float(info.height) &&
           r.x == std::floor(r.x) && r.y == std::floor(r.y);
}

// A rectangle's left, top, right and bottom edges, whichever way it is mirrored.
struct Edges {
    float left, top, right, bottom;
};

Edges edgesOf(const RectF& r) {
    return {std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::max(r.x, r.x + r.width),
            std::max(r.y, r.y + r.height)};
}

bool covers(const Edges& e, const RectF& area) {
    return e.left <= area.x && e.top <= area.y && e.right >= area.x + area.width && e.bottom >= area.y + area.height;
}

enum Program : uint8_t { keyed, plain, copy };

// A layer of a stack as recorded: the rectangle in surface pixels (x, y, width, height)
// and its row shifts in the frame's list of them (count 0: none).
struct RecordedLayer {
    GLuint texture = 0;
    bool linear = false;
    std::array<float, 4> rect{};
    Colour tint = 0;
    BlendMode blend = BlendMode::alpha;
    int rowStart = 0, rowCount = 0;
    bool coversArea = false, drawsEveryTexel = false;
    bool whiteTint() const { return (tint & 0xFFFFFF) == 0xFFFFFF; }
    bool operator==(const RecordedLayer&) const = default;
};

// The layers of a frame's stacks.
struct LayerList {
    std::vector<RecordedLayer> recorded;
    std::vector<float> rowShifts;
    bool operator==(const LayerList&) const = default;
    void clear() {
        recorded.clear();
        rowShifts.clear();
    }
};

struct LayerProgram {
    GLuint program = 0;
    GLint surfaceSize = -1, maps = -1, tints = -1, rowRanges = -1, under = -1;
};

// Whole pixels, right and bottom exclusive.
struct PixelBox {
    int x0, y0, x1, y1;
};

// One recorded step of a frame. A frame is recorded first and only executed when its
// pixels are needed: when it is presented and differs from the frame on screen, when
// pixels are read, or before a texture is released.
struct Command {
    enum Kind : uint8_t { surface, clip, clear, draw, layers } kind = draw;
    Program program = keyed;
    bool linear = false;  // draw: filtered linearly
    BlendMode blend = BlendMode::alpha;
    GLenum primitive = GL_TRIANGLES;
    GLuint name = 0;  // surface: framebuffer; draw: texture
    // surface: width, height; clip: x, y, width, height (width < 0: no clip);
    // clear: colour in a; draw: first vertex, vertex count; layers: first vertex, vertex
    // count, first layer, layer count, the colour under them in e.
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    bool operator==(const Command&) const = default;
};

bool drawsVertices(const Command& c) { return c.kind == Command::draw || c.kind == Command::layers; }

struct Target {
    GLuint framebuffer = 0, texture = 0;
    int width = 0, height = 0;
};

// The surface drawn on: the back buffer or a render target, with its clip.
struct Surface {
    GLuint framebuffer = 0;
    int width = 0, height = 0;
    std::optional<RectF> clip;
};

class GlCanvas final : public WindowCanvas {
public:
    GlCanvas(CanvasOutput output) : output_(std::move(output)) {}
    ~GlCanvas() override;

    bool init(void* (*procLoader)(const char*), int width, int height, std::string& error);

    TextureId createTexture(const PixelData& pixels, std::optional<Colour> colourKey, const uint8_t* opacity) override;
    void releaseTexture(TextureId texture) override;
    TargetId addRenderTargets(int count, int width, int height, bool withAlpha) override;
    TextureId targetTexture(TargetId target) const override;
    void renderOnTarget(TargetId target, Colour clearColour, bool clear, const std::function<void()>& draw) override;
    void renderDevice(Colour clearColour, bool clear, const std::function<void()>& draw) override;
    bool present() override;
    void showAgain() override;
    void setClipRect(std::optional<RectF> clip) override;
    void setAntialias(bool on) override;
    bool antialias() const override { return antialias_; }
    void fillRect(const RectF& rect, Colour colour, BlendMode blend) override;
    void eraseRect(const RectF& rect, Colour colour) override;
    void frameRect(const RectF& rect, Colour colour, BlendMode blend) override;
    void fillQuad(const PointF (&points)[4], const Colour (&colours)[4], BlendMode blend) override;
    void line(PointF from, PointF to, Colour fromColour, Colour toColour, BlendMode blend) override;
    void antialiasedLine(PointF from, PointF to, Colour first, Colour second, BlendMode blend) override;
    void drawImage(TextureId texture, float x, float y, Colour tint, BlendMode blend) override;
    void drawImageStretched(TextureId texture, const RectF& rect, Colour tint, BlendMode blend) override;
    void mapImage(TextureId texture, const PointF (&points)[4], const Colour (&colours)[4],
                  const PointF (&texCoords)[4], BlendMode blend) override;
    void drawLayers(const RectF& area, std::optional<Colour> under, std::span<const Layer> layers) override;
    std::vector<uint8_t> readPixels(TargetId target, int x, int y, int width, int height) override;

private:
    GLuint newTexture(GLint internalFormat, int width, int height, const void* pixels);
    bool validTarget(TargetId target) const { return target >= 0 && size_t(target) < targets_.size(); }
    void drawOn(Surface surface, Colour clearColour, bool clear, const std::function<void()>& draw);
    void bindSurface();
    void applyClip();
    void reserve(GLuint texture, BlendMode blend, GLenum primitive, Colour allColours, bool texelExact = false,
                 bool opaqueTexels = false);
    void closeBatch();
    void flush();
    void restoreBackBuffer();
    void runCommands(const std::vector<Command>& commands, const std::vector<Vertex>& vertices,
                     const LayerList& layers, size_t& executed, size_t& uploaded);
    void runLayers(const Command& command);
    void drawLayerQuad(const RectF& area, Colour under, const Layer& layer);
    const LayerProgram* layerProgram(const std::string& blends);
    bool drawsStraightIntoWindow() const;
    void record(const Command& command);
    bool frameRepeatsScreen() const;
    void startFrame();
    void execute(const Command& command);
    void applyBlend(BlendMode blend);
    void applyProgram(Program program);
    void pushQuad(GLuint texture, BlendMode blend, const std::array<Vertex, 4>& corners, bool texelExact = false,
                  const PixelBox* box = nullptr, bool opaqueTexels = false);
    bool drawsOpaque(GLuint texture, BlendMode blend, Colour colours, bool opaqueTexels = false) const;
    bool clipCoversSurface() const;
    void extendCover(PixelBox box);
    void dropHiddenCommands();
    void pushRect(GLuint texture, const RectF& rect, Colour colour, BlendMode blend);
    const TextureInfo* textureInfo(TextureId texture) const;
    void presentToWindow();
    bool textureOpaque(GLuint texture) const;

    gl::Functions gl_;
    bool loaded_ = false;
    CanvasOutput output_;
    std::array<GLuint, 3> programs_{};  // by Program
    std::array<GLint, 3> surfaceSizeUniforms_{-1, -1, -1};
    GLuint vertexArray_ = 0, vertexBuffer_ = 0, whiteTexture_ = 0;
    GLuint backFramebuffer_ = 0, backTexture_ = 0;
    std::array<GLuint, 2> samplers_{};  // nearest, linear
    GLint maxTextureSize_ = 0;
    int backWidth_ = 0, backHeight_ = 0;

    std::unordered_map<GLuint, TextureInfo> textures_;
    std::vector<Target> targets_;
    Surface surface_;
    bool antialias_ = true;

    // The frame being recorded since the last present, and the one on screen.
    std::vector<Command> commands_, shownCommands_;
    std::vector<Vertex> vertices_, shownVertices_;
    LayerList layers_, shownLayers_;
    const LayerList* runningLayers_ = nullptr;  // the layers of the commands being run
    GLuint rowShiftTexture_ = 0;
    std::unordered_map<std::string, LayerProgram> layerPrograms_;  // by blend modes, '0' + BlendMode each
    std::array<float, 2> surfaceSize_{};  // of the surface in force while running, as the programs take it
    size_t executedCommands_ = 0, uploadedVertices_ = 0;
    // The open batch: vertices from batchStart_ on share this draw command.
    Command batch_;
    size_t batchStart_ = 0;
    bool batchOpen_ = false;
    // What keeps a frame from being skipped as a repeat of the one on screen.
    bool texturesChanged_ = true, drawsOnTargets_ = false, deviceCleared_ = false, deviceDrawn_ = false;
    bool screenValid_ = false;
    // A run of opaque quads that may come to cover the surface.
    bool coverRun_ = false;
    size_t coverStartCommand_ = 0, coverStartVertex_ = 0;
    std::vector<PixelBox> coverBoxes_;
    int64_t coverArea_ = 0;
    // The last frame went straight into the window; the back buffer does not hold it.
    bool backStale_ = false;
    bool toWindow_ = false;  // while running a frame straight into the window
    int flippedHeight_ = 0;  // height of the window surface being drawn on, else 0
    size_t vertexBase_ = 0;  // first vertex of the last upload

    // GL state applied while executing; reset before each run of commands.
    std::optional<BlendMode> appliedBlend_;
    std::optional<Program> appliedProgram_;
    std::optional<GLuint> appliedTexture_;
    std::optional<bool> appliedLinear_;
    std::optional<Command> appliedSurface_, appliedClip_;
};

GlCanvas::~GlCanvas() {
    if (!loaded_) return;
    for (const Target& target : targets_) gl_.DeleteFramebuffers(1, &target.framebuffer);
    for (const auto& [name, info] : textures_) gl_.DeleteTextures(1, &name);
    gl_.DeleteFramebuffers(1, &backFramebuffer_);
    gl_.DeleteTextures(1, &backTexture_);
    gl_.DeleteTextures(1, &whiteTexture_);
    gl_.DeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
    gl_.DeleteBuffers(1, &vertexBuffer_);
    gl_.DeleteVertexArrays(1, &vertexArray_);
    for (GLuint program : programs_) gl_.DeleteProgram(program);
    for (const auto& [blends, layered] : layerPrograms_) gl_.DeleteProgram(layered.program);
    if (rowShiftTexture_) gl_.DeleteTextures(1, &rowShiftTexture_);
}

bool GlCanvas::init(void* (*procLoader)(const char*), int width, int height, std::string& error) {
    if (!gl::load(gl_, procLoader, error)) return false;
    loaded_ = true;
    GLint major = 0, minor = 0;
    gl_.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl_.GetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 33) {
        error = "OpenGL 3.3 is required, the driver offers " + std::to_string(major) + "." + std::to_string(minor);
        return false;
    }
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) {
        error = "back buffer size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    const std::array<std::pair<const char*, const char*>, 3> shaders{
        {{kVertexShader, kFragmentShader}, {kVertexShader, kPlainFragmentShader}, {kCopyVertexShader, kCopyFragmentShader}}};
    for (size_t i = 0; i < programs_.size(); ++i) {
        programs_[i] =
            gl::buildProgram(gl_, shaders[i].first, shaders[i].second, {"position", "texCoord", "colour"}, error);
        if (!programs_[i]) return false;
        gl_.UseProgram(programs_[i]);
        gl_.Uniform1i(gl_.GetUniformLocation(programs_[i], "image"), 0);
        surfaceSizeUniforms_[i] = gl_.GetUniformLocation(programs_[i], "surfaceSize");
    }

    gl_.GenVertexArrays(1, &vertexArray_);
    gl_.BindVertexArray(vertexArray_);
    gl_.GenBuffers(1, &vertexBuffer_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                            reinterpret_cast<void*>(offsetof(Vertex, colour)));

    gl_.GenSamplers(GLsizei(samplers_.size()), samplers_.data());
    const GLint filters[] = {GL_NEAREST, GL_LINEAR};
    for (size_t i = 0; i < samplers_.size(); ++i) {
        gl_.SamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, filters[i]);
        gl_.SamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, filters[i]);
        gl_.SamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.SamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindSampler(0, samplers_[antialias_]);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture_ = newTexture(GL_RGBA8, 1, 1, white);
    // The back buffer has no alpha channel, so screenshots read back opaque.
    backTexture_ = newTexture(GL_RGB8, width, height, nullptr);
    gl_.GenFramebuffers(1, &backFramebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTexture_, 0);
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the back buffer cannot be rendered to";
        return false;
    }
    backWidth_ = width;
    backHeight_ = height;
    surface_ = {backFramebuffer_, width, height, std::nullopt};
    startFrame();
    return true;
}

GLuint GlCanvas::newTexture(GLint internalFormat, int width, int height, const void* pixels) {
    GLuint texture = 0;
    gl_.GenTextures(1, &texture);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

TextureId GlCanvas::createTexture(const PixelData& pixels, std::optional<Colour> colourKey, const uint8_t* opacity) {
    if (!pixels.rgba || pixels.width <= 0 || pixels.height <= 0 || pixels.width > maxTextureSize_ ||
        pixels.height > maxTextureSize_)
        return 0;
    // Recorded draws never use a new texture name, so they can wait.
    const size_t count = size_t(pixels.width) * size_t(pixels.height);
    // Texels are copied only to be changed by a colour key or an opacity map.
    std::vector<uint8_t> changed;
    if (colourKey || opacity) changed.assign(pixels.rgba, pixels.rgba + count * 4);
    const uint8_t* rgba = changed.empty() ? pixels.rgba : changed.data();
    bool opaque = true;
    for (size_t i = 0; i < count; ++i) {
        if (!changed.empty()) {
            uint8_t* p = &changed[i * 4];
            if (opacity) p[3] = opacity[i];
            // Keyed pixels become transparent black, so filtering does not bleed the key colour.
            if (colourKey && (Colour(p[0]) | Colour(p[1]) << 8 | Colour(p[2]) << 16) == (*colourKey & 0xFFFFFF))
                p[0] = p[1] = p[2] = p[3] = 0;
        }
        opaque = opaque && rgba[i * 4 + 3] == 255;
    }
    GLuint texture = newTexture(GL_RGBA8, pixels.width, pixels.height, rgba);
    const auto [opaqueWidth, opaqueHeight] =
        opaque ? std::pair{pixels.width, pixels.height} : opaqueCorner(rgba, pixels.width, pixels.height);
    textures_[texture] = {pixels.width, pixels.height, false, opaque, opaqueWidth, opaqueHeight};
    texturesChanged_ = true;
    return texture;
}

void GlCanvas::releaseTexture(TextureId texture) {
    auto found = textures_.find(texture);
    if (found == textures_.end() || found->second.ownedByTarget) return;
    flush();
    gl_.DeleteTextures(1, &found->first);
    textures_.erase(found);
    texturesChanged_ = true;
}

TargetId GlCanvas::addRenderTargets(int count, int width, int height, bool withAlpha) {
    if (count <= 0 || width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) return -1;
    texturesChanged_ = true;
    const TargetId first = TargetId(targets_.size());
    for (int i = 0; i < count; ++i) {
        // Without alpha the texture keeps red, green and blue only; sampling it gives alpha 1.
        Target target{0, newTexture(withAlpha ? GL_RGBA8 : GL_RGB8, width, height, nullptr), width, height};
        gl_.GenFramebuffers(1, &target.framebuffer);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
        const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Fresh targets start cleared rather than with undefined contents.
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.ClearColor(0, 0, 0, 0);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        textures_[target.texture] = {width, height, true, !withAlpha};
        targets_.push_back(target);
        if (!complete) break;
    }
    if (targets_.size() != size_t(first) + size_t(count)) return -1;
    return first;
}

TextureId GlCanvas::targetTexture(TargetId target) const {
    return validTarget(target) ? targets_[size_t(target)].texture : 0;
}

void GlCanvas::renderOnTarget(TargetId target, Colour clearColour, bool clear, const std::function<void()>& draw) {
    if (!validTarget(target)) return;
    const Target& t = targets_[size_t(target)];
    drawsOnTargets_ = true;
    drawOn({t.framebuffer, t.width, t.height, std::nullopt}, clearColour, clear, draw);
}

void GlCanvas::renderDevice(Colour clearColour, bool clear, const std::function<void()>& draw) {
    drawOn({backFramebuffer_, backWidth_, backHeight_, std::nullopt}, clearColour, clear, draw);
}

// Each pass starts unclipped on its surface; the caller's surface and clip come back
// afterwards, so passes may nest.
void GlCanvas::drawOn(Surface surface, Colour clearColour, bool clear, const std::function<void()>& draw) {
    closeBatch();
    // Nothing recorded on the back buffer alone (a frame drawn but not presented) shows
    // through its clear: the frame starts over, as if it had been presented.
    if (clear && surface.framebuffer == backFramebuffer_ && !drawsOnTargets_ && executedCommands_ == 0 &&
        surface_.framebuffer == backFramebuffer_) {
        const bool texturesChanged = texturesChanged_;
        startFrame();
        texturesChanged_ = texturesChanged;
    }
    const Surface saved = surface_;
    surface_ = surface;
    bindSurface();
    if (clear) {
        // A cleared back buffer, before anything is drawn on it, makes the frame whole:
        // it does not build on the previous one.
        if (surface_.framebuffer == backFramebuffer_ && !deviceDrawn_) deviceCleared_ = true;
        record({.kind = Command::clear, .a = int(clearColour)});
    }
    if (draw) draw();
    closeBatch();
    surface_ = saved;
    bindSurface();
}

void GlCanvas::bindSurface() {
    record({.kind = Command::surface, .name = surface_.framebuffer, .a = surface_.width, .b = surface_.height});
    applyClip();
}

// Surfaces are stored with their top row first, so surface y and GL y agree.
void GlCanvas::applyClip() {
    if (!surface_.clip) {
        record({.kind = Command::clip, .c = -1});
        return;
    }
    const RectF& c = *surface_.clip;
    auto edge = [](float value, int limit) { return std::clamp(int(std::lround(value)), 0, limit); };
    const int x0 = edge(c.x, surface_.width), x1 = edge(c.x + c.width, surface_.width);
    const int y0 = edge(c.y, surface_.height), y1 = edge(c.y + c.height, surface_.height);
    record({.kind = Command::clip, .a = x0, .b = y0, .c = std::max(0, x1 - x0), .d = std::max(0, y1 - y0)});
}

void GlCanvas::record(const Command& command) {
    coverRun_ = false;
    commands_.push_back(command);
}

// The frame on screen stays when the new one would show exactly the same: the same
// commands over the same vertices, drawn from the same textures onto a cleared back
// buffer without render targets (whose contents could differ between runs of the same
// commands).
bool GlCanvas::frameRepeatsScreen() const {
    if (!screenValid_ || texturesChanged_ || drawsOnTargets_ || !deviceCleared_) return false;
    // An empty vector's data() may be null, which memcmp must not be given.
    return commands_ == shownCommands_ && layers_ == shownLayers_ && vertices_.size() == shownVertices_.size() &&
           (vertices_.empty() ||
            std::memcmp(vertices_.data(), shownVertices_.data(), vertices_.size() * sizeof(Vertex)) == 0);
}

void GlCanvas::startFrame() {
    coverRun_ = false;
    commands_.clear();
    vertices_.clear();
    layers_.clear();
    executedCommands_ = uploadedVertices_ = 0;
    texturesChanged_ = drawsOnTargets_ = deviceCleared_ = deviceDrawn_ = false;
    bindSurface();
}

bool GlCanvas::present() {
    closeBatch();
    const bool repeat = frameRepeatsScreen();
    if (!repeat) {
        if (drawsStraightIntoWindow()) {
            toWindow_ = true;
            runCommands(commands_, vertices_, layers_, executedCommands_, uploadedVertices_);
            toWindow_ = false;
            backStale_ = true;
        } else {
            flush();
            if (output_.drawableSize) presentToWindow();
        }
        if (output_.swap) output_.swap();
        // Some swaps (the offscreen pbuffer) flush nothing; without this, queued work piles up.
        gl_.Flush();
        std::swap(commands_, shownCommands_);
        std::swap(vertices_, shownVertices_);
        std::swap(layers_, shownLayers_);
        screenValid_ = true;
    }
    startFrame();
    return !repeat;
}

// A whole frame shown 1:1 needs no back buffer: it is drawn straight into the window,
// and the back buffer is drawn from the same commands only when someone needs it.
bool GlCanvas::drawsStraightIntoWindow() const {
    if (!output_.drawableSize || executedCommands_ != 0 || drawsOnTargets_ || !deviceCleared_) return false;
    int width = 0, height = 0;
    output_.drawableSize(width, height);
    return width == backWidth_ && height == backHeight_;
}

void GlCanvas::showAgain() {
    if (!screenValid_) return;
    flush();
    if (output_.drawableSize) presentToWindow();
    if (output_.swap) output_.swap();
    gl_.Flush();
}

// The back buffer reaches the window as one quad of the copy program, flipped and
// scaled into the letterbox: nearest texels at a whole scale, filtered otherwise. A
// framebuffer blit would do the same, but software drivers build a pipeline of their
// own for it, which delayed the first picture by tens of milliseconds.
void GlCanvas::presentToWindow() {
    int width = 0, height = 0;
    output_.drawableSize(width, height);
    const PixelRect area = letterbox(width, height, backWidth_, backHeight_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Viewport(0, 0, width, height);
    // Bars beside or above the picture are black; a picture that fills the window
    // covers everything itself.
    if (area.x > 0 || area.y > 0 || area.width < width || area.height < height) {
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT);
    }
    const bool wholeScale = area.width % backWidth_ == 0 && area.height % backHeight_ == 0;
    const float x0 = float(area.x), y0 = float(area.y);
    const float x1 = float(area.x + area.width), y1 = float(area.y + area.height);
    const Colour white = 0xFFFFFFFF;
    const std::array<Vertex, 6> quad{{{x0, y0, 0, 0, white},
                                      {x1, y0, 1, 0, white},
                                      {x1, y1, 1, 1, white},
                                      {x0, y0, 0, 0, white},
                                      {x1, y1, 1, 1, white},
                                      {x0, y1, 0, 1, white}}};
    applyProgram(Program::copy);
    // The window has its bottom row first: a negative height turns the picture over.
    gl_.Uniform2f(surfaceSizeUniforms_[Program::copy], float(width), float(-height));
    applyBlend(BlendMode::opaque);
    gl_.BindSampler(0, samplers_[wholeScale ? 0 : 1]);
    gl_.BindTexture(GL_TEXTURE_2D, backTexture_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof quad), quad.data(), GL_STREAM_DRAW);
    gl_.DrawArrays(GL_TRIANGLES, 0, GLsizei(quad.size()));
}

// The clip in force set again changes nothing: the open batch goes on, so pieces drawn
// one by one under one clip (a Flash movie's shapes) stay one draw.
void GlCanvas::setClipRect(std::optional<RectF> clip) {
    const auto same = [](const RectF& a, const RectF& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    };
    if (clip.has_value() == surface_.clip.has_value() && (!clip || same(*clip, *surface_.clip))) return;
    closeBatch();
    surface_.clip = clip;
    applyClip();
}

void GlCanvas::setAntialias(bool on) {
    antialias_ = on;
}

// Opaque texels under opaque vertex colours cannot be dropped, and blending them as
// alpha gives the texels themselves: such quads take the plain program without blending,
// or, under white, the copy program. `allColours` is the AND of the vertex colours. An
// image drawn at its own size on whole pixels samples texel centres, where linear
// filtering gives the texels themselves: it is sampled by nearest texel, which costs less.
// `opaqueTexels`: the quad samples only texels of alpha 255, whatever the rest of its
// texture holds.
void GlCanvas::reserve(GLuint texture, BlendMode blend, GLenum primitive, Colour allColours, bool texelExact,
                       bool opaqueTexels) {
    const bool plain = allColours >> 24 == 0xFF && (opaqueTexels || textureOpaque(texture));
    const Program program = !plain ? Program::keyed : allColours == 0xFFFFFFFF ? Program::copy : Program::plain;
    const Command next{.kind = Command::draw,
                       .program = program,
                       .linear = antialias_ && !texelExact && texture != whiteTexture_,
                       .blend = plain && blend == BlendMode::alpha ? BlendMode::opaque : blend,
                       .primitive = primitive,
                       .name = texture};
    if (batchOpen_ && next == batch_) return;
    closeBatch();
    batch_ = next;
    batchStart_ = vertices_.size();
    batchOpen_ = true;
    if (surface_.framebuffer == backFramebuffer_) deviceDrawn_ = true;
}

void GlCanvas::closeBatch() {
    if (!batchOpen_) return;
    batchOpen_ = false;
    if (vertices_.size() == batchStart_) return;
    Command draw = batch_;
    draw.a = int(batchStart_);
    draw.b = int(vertices_.size() - batchStart_);
    commands_.push_back(draw);
}

bool GlCanvas::textureOpaque(GLuint texture) const {
    if (texture == whiteTexture_) return true;
    const TextureInfo* info = textureInfo(texture);
    return info && info->opaque;
}

// Runs the commands recorded since the last run. A back buffer left behind by a frame
// drawn straight into the window is brought up to date first, unless this frame
// clears it before drawing anything on it.
void GlCanvas::flush() {
    closeBatch();
    const bool pending = executedCommands_ < commands_.size();
    if (backStale_ && !(pending && deviceCleared_ && executedCommands_ == 0)) restoreBackBuffer();
    backStale_ = false;
    if (pending) runCommands(commands_, vertices_, layers_, executedCommands_, uploadedVertices_);
}

void GlCanvas::restoreBackBuffer() {
    backStale_ = false;
    size_t executed = 0, uploaded = 0;
    runCommands(shownCommands_, shownVertices_, shownLayers_, executed, uploaded);
}

// The new vertices go up in one upload, then state is set only where it changes.
void GlCanvas::runCommands(const std::vector<Command>& commands, const std::vector<Vertex>& vertices,
                           const LayerList& layers, size_t& executed, size_t& uploaded) {
    runningLayers_ = &layers;
    appliedBlend_.reset();
    appliedProgram_.reset();
    appliedTexture_.reset();
    appliedLinear_.reset();
    appliedSurface_.reset();
    appliedClip_.reset();
    // Texture uploads, new targets, read-backs and presents since the last run changed
    // GL's bindings: the surface and clip in force come back first.
    for (Command::Kind kind : {Command::surface, Command::clip})
        for (size_t i = executed; i-- > 0;)
            if (commands[i].kind == kind) {
                execute(commands[i]);
                break;
            }
    if (uploaded < vertices.size())
        gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr((vertices.size() - uploaded) * sizeof(Vertex)),
                       vertices.data() + uploaded, GL_STREAM_DRAW);
    vertexBase_ = uploaded;
    for (; executed < commands.size(); ++executed) execute(commands[executed]);
    uploaded = vertices.size();
}

void GlCanvas::execute(const Command& c) {
    switch (c.kind) {
        case Command::surface: {
            // Passes start and end by naming their surface: only a change reaches GL.
            if (appliedSurface_ == c) break;
            appliedSurface_ = c;
            appliedClip_.reset();
            const bool window = toWindow_ && c.name == backFramebuffer_;
            flippedHeight_ = window ? c.b : 0;
            gl_.BindFramebuffer(GL_FRAMEBUFFER, window ? 0 : c.name);
            gl_.Viewport(0, 0, c.a, c.b);
            surfaceSize_ = {float(c.a), float(window ? -c.b : c.b)};
            for (size_t i = 0; i < programs_.size(); ++i) {
                gl_.UseProgram(programs_[i]);
                gl_.Uniform2f(surfaceSizeUniforms_[i], float(c.a), float(window ? -c.b : c.b));
            }
            appliedProgram_.reset();
            break;
        }
        case Command::clip:
            if (appliedClip_ == c) break;
            appliedClip_ = c;
            if (c.c < 0) {
                gl_.Disable(GL_SCISSOR_TEST);
            } else {
                gl_.Enable(GL_SCISSOR_TEST);
                gl_.Scissor(c.a, flippedHeight_ ? flippedHeight_ - c.b - c.d : c.b, c.c, c.d);
            }
            break;
        case Command::clear: {
            // Recorded right after its unclipped surface: the clear covers all of it.
            const Colour colour = Colour(c.a);
            gl_.ClearColor(channel(colour, 0), channel(colour, 8), channel(colour, 16), channel(colour, 24));
            gl_.Clear(GL_COLOR_BUFFER_BIT);
            break;
        }
        case Command::draw:
            applyProgram(c.program);
            applyBlend(c.blend);
            if (appliedLinear_ != c.linear) {
                gl_.BindSampler(0, samplers_[c.linear ? 1 : 0]);
                appliedLinear_ = c.linear;
            }
            if (appliedTexture_ != c.name) {
                gl_.BindTexture(GL_TEXTURE_2D, c.name);
                appliedTexture_ = c.name;
            }
            gl_.DrawArrays(c.primitive, GLint(size_t(c.a) - vertexBase_), c.b);
            break;
        case Command::layers:
            runLayers(c);
            break;
    }
}

// Each layer's texture on a unit of its own; the result is written without blending.
// The row shifts of the stack's layers (recorded one after another) go up as one row of
// floats.
void GlCanvas::runLayers(const Command& c) {
    const auto first = runningLayers_->recorded.begin() + c.c;
    const std::span<const RecordedLayer> recorded(first, first + c.d);
    std::string key;
    int rowsFirst = -1, rowsEnd = 0;
    for (size_t i = 0; i < recorded.size(); ++i) {
        const RecordedLayer& layer = recorded[i];
        const bool sumsWithPrevious = i > 0 && summable(layer.blend) && layer.blend == recorded[i - 1].blend &&
                                      layer.tint == recorded[i - 1].tint;
        key += char('0' + int(layer.blend));
        key += char(kFlagBase + (layer.rowCount > 0 ? kRowShifts : 0) + (layer.coversArea ? kCoversArea : 0) +
                    (layer.drawsEveryTexel ? kDrawsEveryTexel : 0) + (layer.whiteTint() ? kWhiteTint : 0) +
                    (sumsWithPrevious ? kSumsWithPrevious : 0));
        if (layer.rowCount == 0) continue;
        if (rowsFirst < 0) rowsFirst = layer.rowStart;
        rowsEnd = layer.rowStart + layer.rowCount;
    }
    const LayerProgram* program = layerProgram(key);
    if (!program) return;
    std::array<float, 4 * kMaxLayers> maps{}, tints{};
    std::array<float, 2 * kMaxLayers> rowRanges{};
    for (size_t i = 0; i < recorded.size(); ++i) {
        // The texture coordinate of a surface point p: p * map.xy + map.zw.
        const auto [x, y, width, height] = recorded[i].rect;
        const std::array<float, 4> map{1 / width, 1 / height, -x / width, -y / height};
        std::copy(map.begin(), map.end(), maps.begin() + std::ptrdiff_t(4 * i));
        for (int k = 0; k < 4; ++k) tints[4 * i + size_t(k)] = channel(recorded[i].tint, 8 * k);
        rowRanges[2 * i] = float(recorded[i].rowStart - rowsFirst);
        rowRanges[2 * i + 1] = float(recorded[i].rowCount);
        gl_.ActiveTexture(GLenum(GL_TEXTURE0 + i));
        gl_.BindTexture(GL_TEXTURE_2D, recorded[i].texture);
        gl_.BindSampler(GLuint(i), samplers_[recorded[i].linear ? 1 : 0]);
    }
    if (rowsFirst >= 0) {
        if (!rowShiftTexture_) gl_.GenTextures(1, &rowShiftTexture_);
        gl_.ActiveTexture(GLenum(GL_TEXTURE0 + recorded.size()));
        gl_.BindTexture(GL_TEXTURE_2D, rowShiftTexture_);
        gl_.BindSampler(GLuint(recorded.size()), samplers_[0]);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R32F, rowsEnd - rowsFirst, 1, 0, GL_RED, GL_FLOAT,
                       runningLayers_->rowShifts.data() + rowsFirst);
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.UseProgram(program->program);
    gl_.Uniform2f(program->surfaceSize, surfaceSize_[0], surfaceSize_[1]);
    gl_.Uniform4fv(program->maps, GLsizei(recorded.size()), maps.data());
    gl_.Uniform4fv(program->tints, GLsizei(recorded.size()), tints.data());
    gl_.Uniform2fv(program->rowRanges, GLsizei(recorded.size()), rowRanges.data());
    const Colour under = Colour(c.e);
    gl_.Uniform4f(program->under, channel(under, 0), channel(under, 8), channel(under, 16), channel(under, 24));
    applyBlend(BlendMode::opaque);
    gl_.DrawArrays(GL_TRIANGLES, GLint(size_t(c.a) - vertexBase_), c.b);
    // Unit 0's texture, sampler and the program changed under the cached state.
    appliedProgram_.reset();
    appliedTexture_.reset();
    appliedLinear_.reset();
}

const LayerProgram* GlCanvas::layerProgram(const std::string& key) {
    auto found = layerPrograms_.find(key);
    if (found != layerPrograms_.end()) return found->second.program ? &found->second : nullptr;
    LayerProgram& made = layerPrograms_[key];
    std::string error;
    const std::vector<LayerKey> layers = parseLayerKey(key);
    made.program = gl::buildProgram(gl_, layerVertexShader(layers).c_str(), layerFragmentShader(layers).c_str(),
                                    {"position"}, error);
    if (!made.program) return nullptr;  // recorded as unusable: not tried again
    gl_.UseProgram(made.program);
    const size_t count = key.size() / 2;
    for (size_t i = 0; i < count; ++i)
        gl_.Uniform1i(gl_.GetUniformLocation(made.program, ("images[" + std::to_string(i) + "]").c_str()), GLint(i));
    gl_.Uniform1i(gl_.GetUniformLocation(made.program, "rowShifts"), GLint(count));
    made.rowRanges = gl_.GetUniformLocation(made.program, "rowRanges");
    made.surfaceSize = gl_.GetUniformLocation(made.program, "surfaceSize");
    made.maps = gl_.GetUniformLocation(made.program, "maps");
    made.tints = gl_.GetUniformLocation(made.program, "tints");
    made.under = gl_.GetUniformLocation(made.program, "under");
    return &made;
}

void GlCanvas::applyProgram(Program program) {
    if (appliedProgram_ == program) return;
    appliedProgram_ = program;
    gl_.UseProgram(programs_[program]);
}

void GlCanvas::applyBlend(BlendMode blend) {
    if (appliedBlend_ == blend) return;
    appliedBlend_ = blend;
    const BlendState& state = kBlendStates.at(size_t(blend));
    if (!state.enabled) {
        gl_.Disable(GL_BLEND);
        return;
    }
    gl_.Enable(GL_BLEND);
    gl_.BlendEquation(state.equation);
    gl_.BlendFunc(state.source, state.destination);
}

const TextureInfo* GlCanvas::textureInfo(TextureId texture) const {
    auto found = textures_.find(texture);
    return found == textures_.end() ? nullptr : &found->second;
}

void GlCanvas::pushQuad(GLuint texture, BlendMode blend, const std::array<Vertex, 4>& corners, bool texelExact,
                        const PixelBox* box, bool opaqueTexels) {
    const Colour colours = corners[0].colour & corners[1].colour & corners[2].colour & corners[3].colour;
    const bool covering = box && drawsOpaque(texture, blend, colours, opaqueTexels) && clipCoversSurface();
    const bool continuing = covering && coverRun_;
    if (covering && !continuing) closeBatch();  // a run of covering quads starts its own command
    const size_t startCommand = commands_.size(), startVertex = vertices_.size();
    reserve(texture, blend, GL_TRIANGLES, colours, texelExact, opaqueTexels);
    for (int index : {0, 1, 2, 0, 2, 3}) vertices_.push_back(corners[size_t(index)]);
    if (!covering) {
        coverRun_ = false;
        return;
    }
    if (!continuing) {
        coverStartCommand_ = startCommand;
        coverStartVertex_ = startVertex;
        coverBoxes_.clear();
        coverArea_ = 0;
    }
    extendCover(*box);
}

bool GlCanvas::drawsOpaque(GLuint texture, BlendMode blend, Colour colours, bool opaqueTexels) const {
    return colours >> 24 == 0xFF && (opaqueTexels || textureOpaque(texture)) &&
           (blend == BlendMode::opaque || blend == BlendMode::alpha);
}

bool GlCanvas::clipCoversSurface() const {
    if (!surface_.clip) return true;
    const RectF& c = *surface_.clip;
    return std::lround(c.x) <= 0 && std::lround(c.y) <= 0 && std::lround(c.x + c.width) >= surface_.width &&
           std::lround(c.y + c.height) >= surface_.height;
}

// Opaque quads on whole pixels that together cover the surface (an opaque background,
// drawn in tiles) hide everything drawn on it before in this pass, and the clear: that
// is dropped unrun. The boxes of a run must not overlap, so their areas add up.
void GlCanvas::extendCover(PixelBox box) {
    box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, surface_.width),
           std::min(box.y1, surface_.height)};
    coverRun_ = true;
    if (box.x1 <= box.x0 || box.y1 <= box.y0) return;
    for (const PixelBox& b : coverBoxes_)
        if (box.x0 < b.x1 && b.x0 < box.x1 && box.y0 < b.y1 && b.y0 < box.y1) {
            coverRun_ = false;
            return;
        }
    coverBoxes_.push_back(box);
    coverArea_ += int64_t(box.x1 - box.x0) * (box.y1 - box.y0);
    if (coverArea_ < int64_t(surface_.width) * surface_.height) return;
    dropHiddenCommands();
    coverRun_ = false;
}

void GlCanvas::dropHiddenCommands() {
    size_t passStart = coverStartCommand_;
    while (passStart > executedCommands_ && commands_[passStart - 1].kind != Command::surface) --passStart;
    size_t firstVertex = coverStartVertex_;
    for (size_t i = passStart; i < coverStartCommand_; ++i)
        if (drawsVertices(commands_[i])) firstVertex = std::min(firstVertex, size_t(commands_[i].a));
    const auto hidden = [](const Command& c) { return drawsVertices(c) || c.kind == Command::clear; };
    const auto begin = commands_.begin() + std::ptrdiff_t(passStart), end = commands_.begin() + std::ptrdiff_t(coverStartCommand_);
    commands_.erase(std::remove_if(begin, end, hidden), end);
    const size_t shift = coverStartVertex_ - firstVertex;
    vertices_.erase(vertices_.begin() + std::ptrdiff_t(firstVertex), vertices_.begin() + std::ptrdiff_t(coverStartVertex_));
    for (size_t i = passStart; i < commands_.size(); ++i)
        if (drawsVertices(commands_[i])) commands_[i].a -= int(shift);
    batchStart_ -= shift;
    if (surface_.framebuffer == backFramebuffer_) deviceCleared_ = true;
}

// Drawn texel for texel, the transparent texels around a texture's opaque corner (a
// picture's tile padded to a larger texture) change nothing: the programs that sample
// them discard them. Only the corner is drawn, and as opaque texels it takes the
// programs without a discard, which software rasterisers run much faster and build
// fewer pipelines for.
void GlCanvas::pushRect(GLuint texture, const RectF& full, Colour colour, BlendMode blend) {
    const TextureInfo* info = textureInfo(texture);
    const bool texelExact = info && samplesTexelCentres(full, *info);
    const bool corner = texelExact && !info->opaque && info->opaqueWidth > 0 && info->opaqueHeight > 0;
    RectF r = full;
    float uMax = 1, vMax = 1;
    if (corner) {
        r.width = std::copysign(float(info->opaqueWidth), full.width);
        r.height = std::copysign(float(info->opaqueHeight), full.height);
        uMax = float(info->opaqueWidth) / float(info->width);
        vMax = float(info->opaqueHeight) / float(info->height);
    }
    const float right = r.x + r.width, bottom = r.y + r.height;
    const bool whole = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                       r.height == std::floor(r.height) && std::abs(r.x) < 1e6f && std::abs(r.y) < 1e6f &&
                       r.width < 1e6f && r.height < 1e6f;
    const PixelBox box{int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height)};
    pushQuad(texture, blend,
             {{{r.x, r.y, 0, 0, colour},
               {right, r.y, uMax, 0, colour},
               {right, bottom, uMax, vMax, colour},
               {r.x, bottom, 0, vMax, colour}}},
             texelExact, whole ? &box : nullptr, corner);
}

void GlCanvas::fillRect(const RectF& rect, Colour colour, BlendMode blend) {
    pushRect(whiteTexture_, rect, colour, blend);
}

// A clear under a scissor cut to the clip: exact colour and alpha, no blending, no
// discard. Pixel edges are rounded like the clip's.
void GlCanvas::eraseRect(const RectF& rect, Colour colour) {
    closeBatch();
    RectF area = rect;
    if (surface_.clip) {
        const RectF& c = *surface_.clip;
        const float left = std::max(area.x, c.x), top = std::max(area.y, c.y);
        const float right = std::min(area.x + area.width, c.x + c.width);
        const float bottom = std::min(area.y + area.height, c.y + c.height);
        area = {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }
    if (area.width <= 0 || area.height <= 0) return;
    // Erasing the whole surface hides everything drawn on it before in this pass.
    if (covers(edgesOf(area), RectF{0, 0, float(surface_.width), float(surface_.height)})) {
        coverStartCommand_ = commands_.size();
        coverStartVertex_ = vertices_.size();
        dropHiddenCommands();
    }
    const std::optional<RectF> saved = surface_.clip;
    surface_.clip = area;
    applyClip();
    record({.kind = Command::clear, .a = int(colour)});
    if (surface_.framebuffer == backFramebuffer_) deviceDrawn_ = true;
    surface_.clip = saved;
    applyClip();
}

// Four one-pixel bars, so corners are covered exactly once.
void GlCanvas::frameRect(const RectF& r, Colour colour, BlendMode blend) {
    if (r.width <= 0 || r.height <= 0) return;
    fillRect({r.x, r.y, r.width, 1}, colour, blend);
    if (r.height > 1) fillRect({r.x, r.y + r.height - 1, r.width, 1}, colour, blend);
    if (r.height > 2) {
        fillRect({r.x, r.y + 1, 1, r.height - 2}, colour, blend);
        if (r.width > 1) fillRect({r.x + r.width - 1, r.y + 1, 1, r.height - 2}, colour, blend);
    }
}

void GlCanvas::fillQuad(const PointF (&p)[4], const Colour (&c)[4], BlendMode blend) {
    pushQuad(whiteTexture_, blend,
             {{{p[0].x, p[0].y, 0, 0, c[0]},
               {p[1].x, p[1].y, 0, 0, c[1]},
               {p[2].x, p[2].y, 0, 0, c[2]},
               {p[3].x, p[3].y, 0, 0, c[3]}}});
}

// Endpoints sit on pixel centres so a line from (x, y) covers pixel row y.
void GlCanvas::line(PointF from, PointF to, Colour fromColour, Colour toColour, BlendMode blend) {
    coverRun_ = false;
    reserve(whiteTexture_, blend, GL_LINES, fromColour & toColour);
    vertices_.push_back({from.x + 0.5f, from.y + 0.5f, 0, 0, fromColour});
    vertices_.push_back({to.x + 0.5f, to.y + 0.5f, 0, 0, toColour});
}
// A one-pixel core with a one-pixel fringe on each side fading to transparent. The
// colour runs from `second` at the left end (the top end when steeper than 45 degrees)
// to `first` at the other end.
void GlCanvas::antialiasedLine(PointF from, PointF to, Colour first, Colour second, BlendMode blend) {
    const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
    if (steep ? to.y < from.y : to.x < from.x) std::swap(from, to);
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::hypot(dx, dy);
    if (length == 0) return;
    const float nx = -dy / length, ny = dx / length;
    const PointF a{from.x + 0.5f, from.y + 0.5f}, b{to.x + 0.5f, to.y + 0.5f};
    auto at = [&](PointF p, float offset, Colour colour) {
        return Vertex{p.x + nx * offset, p.y + ny * offset, 0, 0, colour};
    };
    const Colour clearSecond = second & 0xFFFFFF, clearFirst = first & 0xFFFFFF;
    pushQuad(whiteTexture_, blend,
             {{at(a, -0.5f, second), at(b, -0.5f, first), at(b, 0.5f, first), at(a, 0.5f, second)}});
    pushQuad(whiteTexture_, blend,
             {{at(a, -1.5f, clearSecond), at(b, -1.5f, clearFirst), at(b, -0.5f, first), at(a, -0.5f, second)}});
    pushQuad(whiteTexture_, blend,
             {{at(a, 0.5f, second), at(b, 0.5f, first), at(b, 1.5f, clearFirst), at(a, 1.5f, clearSecond)}});
}

void GlCanvas::drawImage(TextureId texture, float x, float y, Colour tint, BlendMode blend) {
    const TextureInfo* info = textureInfo(texture);
    if (!info) return;
    pushRect(texture, {x, y, float(info->width), float(info->height)}, tint, blend);
}

void GlCanvas::drawImageStretched(TextureId texture, const RectF& rect, Colour tint, BlendMode blend) {
    if (!textureInfo(texture)) return;
    pushRect(texture, rect, tint, blend);
}

void GlCanvas::mapImage(TextureId texture, const PointF (&p)[4], const Colour (&c)[4], const PointF (&t)[4],
                        BlendMode blend) {
    if (!textureInfo(texture)) return;
    pushQuad(texture, blend,
             {{{p[0].x, p[0].y, t[0].x, t[0].y, c[0]},
               {p[1].x, p[1].y, t[1].x, t[1].y, c[1]},
               {p[2].x, p[2].y, t[2].x, t[2].y, c[2]},
               {p[3].x, p[3].y, t[3].x, t[3].y, c[3]}}});
}

// A stack of one layer without row shifts is an ordinary textured quad (the part of the
// layer inside the area), over the colour under it unless it covers the area opaque:
// software GL draws such a quad far faster than a pass of the stack program.
void GlCanvas::drawLayerQuad(const RectF& area, Colour under, const Layer& layer) {
    const RectF& r = layer.rect;
    const Edges e = edgesOf(r);
    const float x0 = std::max(e.left, area.x), x1 = std::min(e.right, area.x + area.width);
    const float y0 = std::max(e.top, area.y), y1 = std::min(e.bottom, area.y + area.height);
    if (!covers(e, area) || !drawsOpaque(layer.texture, layer.blend, layer.tint)) eraseRect(area, under);
    if (x0 >= x1 || y0 >= y1 || r.width == 0 || r.height == 0) return;
    const bool texelExact = samplesTexelCentres(r, *textureInfo(layer.texture));
    const bool whole = x0 == std::floor(x0) && y0 == std::floor(y0) && x1 == std::floor(x1) && y1 == std::floor(y1) &&
                       std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}) < 1e6f;
    const PixelBox box{int(x0), int(y0), int(x1), int(y1)};
    auto u = [&](float x) { return (x - r.x) / r.width; };
    auto v = [&](float y) { return (y - r.y) / r.height; };
    const Colour c = layer.tint;
    pushQuad(layer.texture, layer.blend,
             {{{x0, y0, u(x0), v(y0), c}, {x1, y0, u(x1), v(y0), c}, {x1, y1, u(x1), v(y1), c}, {x0, y1, u(x0), v(y1), c}}},
             texelExact, whole ? &box : nullptr);
}

// Over a known colour, a stack of upright rectangles of known textures is one pass:
// one quad over the area. Otherwise layer by layer.
void GlCanvas::drawLayers(const RectF& area, std::optional<Colour> under, std::span<const Layer> layers) {
    const bool known = std::all_of(layers.begin(), layers.end(), [&](const Layer& l) { return textureInfo(l.texture); });
    size_t rows = 0;
    for (const Layer& l : layers) rows += l.rowShifts.size();
    if (!under || layers.empty() || layers.size() > kMaxLayers || !known || rows > size_t(maxTextureSize_)) {
        Canvas::drawLayers(area, under, layers);
        return;
    }
    if (area.width <= 0 || area.height <= 0) return;
    if (layers.size() == 1 && layers[0].rowShifts.empty()) {
        drawLayerQuad(area, *under, layers[0]);
        return;
    }
    closeBatch();
    // The stack writes every pixel of its area: covering the surface, it hides all drawn
    // on it before in this pass, and the clear.
    if (clipCoversSurface() && covers(edgesOf(area), RectF{0, 0, float(surface_.width), float(surface_.height)})) {
        coverStartCommand_ = commands_.size();
        coverStartVertex_ = vertices_.size();
        dropHiddenCommands();
        coverRun_ = false;
    }
    const size_t firstLayer = layers_.recorded.size(), firstVertex = vertices_.size();
    for (const Layer& l : layers) {
        const TextureInfo& info = *textureInfo(l.texture);
        const bool wholeShifts = std::all_of(l.rowShifts.begin(), l.rowShifts.end(), [](float shift) {
            return std::isnan(shift) || shift == std::floor(shift);
        });
        const bool texelExact = samplesTexelCentres(l.rect, info) && wholeShifts;
        layers_.recorded.push_back({l.texture,
                                    antialias_ && !texelExact && !l.nearestAllowed,
                                    {l.rect.x, l.rect.y, l.rect.width, l.rect.height},
                                    l.tint,
                                    l.blend,
                                    int(layers_.rowShifts.size()),
                                    int(l.rowShifts.size()),
                                    covers(edgesOf(l.rect), area),
                                    info.opaque && l.tint >> 24 != 0});
        for (float shift : l.rowShifts) layers_.rowShifts.push_back(std::isnan(shift) ? kNoShift : shift);
    }
    const float right = area.x + area.width, bottom = area.y + area.height;
    for (const PointF& p : {PointF{area.x, area.y}, PointF{right, area.y}, PointF{right, bottom}, PointF{area.x, area.y},
                            PointF{right, bottom}, PointF{area.x, bottom}})
        vertices_.push_back({p.x, p.y, 0, 0, 0});
    record({.kind = Command::layers,
            .a = int(firstVertex),
            .b = 6,
            .c = int(firstLayer),
            .d = int(layers.size()),
            .e = int(*under)});
    if (surface_.framebuffer == backFramebuffer_) deviceDrawn_ = true;
}

std::vector<uint8_t> GlCanvas::readPixels(TargetId target, int x, int y, int width, int height) {
    if (target != -1 && !validTarget(target)) return {};
    const Target back{backFramebuffer_, backTexture_, backWidth_, backHeight_};
    const Target& source = target == -1 ? back : targets_[size_t(target)];
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > source.width - x || height > source.height - y)
        return {};
    flush();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer);
    gl_.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace

std::unique_ptr<WindowCanvas> createGlCanvas(void* (*procLoader)(const char*), int backBufferWidth, int backBufferHeight,
                                       CanvasOutput output, std::string& error) {
    auto canvas = std::make_unique<GlCanvas>(std::move(output));
    if (!canvas->init(procLoader, backBufferWidth, backBufferHeight, error)) return nullptr;
    return canvas;
}

}  // namespace tessaly
