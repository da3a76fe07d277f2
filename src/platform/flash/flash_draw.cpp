// Drawing a movie's display list through the canvas, and finding what the pointer is on.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/flash/flash_player.h"
#include "platform/flash/gradient_atlas.h"
#include "platform/flash/mask_region.h"

namespace tessaly {

using namespace swf;

namespace {

// Kept tessellations at most; past it the cache starts over (a morph played through
// every ratio at many sizes must not grow without end).
constexpr size_t kMaxMeshes = 4096;
// Likewise the textures kept (a morph gradient makes one for each ratio it is shown at, and
// gradients that find no room on a page keep their own): past this many, all the movie's
// textures are made again as they are drawn.
constexpr size_t kMaxTextures = 512;
// Largest distance of a flattened curve from the true one, in surface pixels. Under half
// a pixel, edges drawn without antialiasing look alike, and a third fewer triangles on a
// small round shape than at 0.3 save software GL more than its filling costs.
constexpr double kTolerancePixels = 0.5;
constexpr PointF kNoCoords[4] = {};
// Repeating bitmap fills: their textures are made about this wide and high from copies
// of the bitmap, and a triangle is cut into at most this many pieces.
constexpr int kTiledTextureSize = 256;
// A shape of fewer pieces costs less drawn as it is than copied from a picture.
constexpr size_t kMinPicturePieces = 4;
constexpr double kMaxTilesPerTriangle = 4096;
// Pixels: shapes placed farther out are drawn as they are (floats there no longer move
// by whole pixels exactly).
constexpr double kFarPixels = 1 << 20;

enum MeshKind : uint64_t { shapeMesh = 0, morphMesh = 1, glyphMesh = 2 };

uint64_t meshOwner(MeshKind kind, uint64_t id, uint64_t detail = 0) { return kind << 56 | detail << 16 | id; }

// Surface coordinates as the canvas takes them; far-off values stay finite floats.
float toFloat(double v) { return static_cast<float>(std::clamp(v, -1e30, 1e30)); }
PointF toPointF(Point p) { return {toFloat(p.x), toFloat(p.y)}; }

Colour toColour(Rgba c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; }

// Surface pixels per shape unit, for the flattening tolerance.
double scaleOf(const Matrix& m) { return std::sqrt(std::abs(m.a * m.d - m.b * m.c)); }

Rect transformed(const Rect& r, const Matrix& m) {
    const std::array<Point, 4> corners = {m.apply({r.xMin, r.yMin}), m.apply({r.xMax, r.yMin}),
                                          m.apply({r.xMin, r.yMax}), m.apply({r.xMax, r.yMax})};
    Rect out{corners[0].x, corners[0].x, corners[0].y, corners[0].y};
    for (const Point& p : corners) {
        out.xMin = std::min(out.xMin, p.x);
        out.xMax = std::max(out.xMax, p.x);
        out.yMin = std::min(out.yMin, p.y);
        out.yMax = std::max(out.yMax, p.y);
    }
    return out;
}

std::optional<Rect> unite(std::optional<Rect> a, std::optional<Rect> b) {
    if (!a) return b;
    if (!b) return a;
    return Rect{std::min(a->xMin, b->xMin), std::max(a->xMax, b->xMax), std::min(a->yMin, b->yMin),
                std::max(a->yMax, b->yMax)};
}

bool contains(const Rect& r, Point p) { return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax; }

// `across` x `down` copies of a bitmap side by side.
std::vector<uint8_t> tiled(const Bitmap& bitmap, int across, int down) {
    const size_t row = size_t(bitmap.width) * 4;
    if ((across == 1 && down == 1) || bitmap.rgba.size() < row * size_t(bitmap.height)) return bitmap.rgba;
    std::vector<uint8_t> out;
    out.reserve(row * size_t(across) * size_t(bitmap.height) * size_t(down));
    for (int copy = 0; copy < down; ++copy)
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < across; ++x) {
                const auto start = bitmap.rgba.begin() + static_cast<std::ptrdiff_t>(row * size_t(y));
                out.insert(out.end(), start, start + static_cast<std::ptrdiff_t>(row));
            }
    return out;
}

// The multiplying part of a colour transform as a canvas tint; the adding part only
// reaches solid colours.
Colour tintOf(const ColourTransform& cx) {
    auto channel = [](double m) { return uint32_t(std::clamp(std::lround(m * 255), 0L, 255L)); };
    return channel(cx.mul[0]) | channel(cx.mul[1]) << 8 | channel(cx.mul[2]) << 16 | channel(cx.mul[3]) << 24;
}

// Bounds in whatever units `m` maps to.
std::optional<Rect> timelineBounds(const Movie& movie, const TimelinePlayer& timeline, const Matrix& m, int nesting);

std::optional<Rect> characterBounds(const Movie& movie, uint16_t id, const Matrix& m, const DisplayObject* placed, int nesting = 0) {
    if (nesting > TimelinePlayer::kMaxNesting) return std::nullopt;
    if (const Shape* s = movie.find<Shape>(id)) return transformed(s->bounds, m);
    if (const MorphShape* s = movie.find<MorphShape>(id)) {
        return unite(transformed(s->start.bounds, m), transformed(s->end.bounds, m));
    }
    if (const Text* t = movie.find<Text>(id)) return transformed(t->bounds, m * t->matrix);
    if (const EditText* t = movie.find<EditText>(id)) return transformed(t->bounds, m);
    if (const Button* b = movie.find<Button>(id)) {
        std::optional<Rect> out;
        // A button inside a button is left out: records naming a button over and over
        // would take time doubling with each level.
        for (const ButtonRecord& r : b->records)
            if ((r.up || r.hitTest) && !movie.find<Button>(r.characterId))
                out = unite(out, characterBounds(movie, r.characterId, m * r.matrix, nullptr, nesting + 1));
        return out;
    }
    if (placed && placed->sprite) return timelineBounds(movie, *placed->sprite, m, nesting + 1);
    return std::nullopt;
}

std::optional<Rect> timelineBounds(const Movie& movie, const TimelinePlayer& timeline, const Matrix& m, int nesting) {
    std::optional<Rect> out;
    for (const auto& [depth, object] : timeline.displayList()) {
        (void)depth;
        if (object.clipDepth == 0)
            out = unite(out, characterBounds(movie, object.characterId, m * object.matrix, &object, nesting));
    }
    return out;
}


}  // namespace

struct FlashPlayer::Draw {
    FlashPlayer& player;
    Canvas& canvas;
    const Movie& movie;
    RectF area;

    // The game's texture filtering, and the canvas's now: a movie's own choice per
    // bitmap fill holds while it draws.
    bool smooth = canvas.antialias();
    bool filteringNow = smooth;

    // Where a fill's texture coordinates come from: its unit square (a bitmap's: the
    // texture) scaled and moved into the texture. A gradient on a shared page is kept to
    // its square by cutting the triangles that reach beyond it.
    struct FillTexture {
        TextureId id = 0;
        double width = 1, height = 1;  // of a bitmap fill's texture, in texels
        Point origin{0, 0}, scale{1, 1};
        bool clampToSquare = false;
        PointF at(Point unit) const {
            return {toFloat(origin.x + unit.x * scale.x), toFloat(origin.y + unit.y * scale.y)};
        }
    };

    // While a mask is built, what its character would draw is collected here instead.
    std::vector<Contour>* collecting = nullptr;
    // While a shape's picture is made, its pieces as they would be drawn, with the
    // texture filtering of each.
    struct Piece {
        std::array<PointF, 4> points;
        std::array<Colour, 4> colours;
        TextureId texture;
        std::array<PointF, 4> coords;
        bool linear;
    };
    std::vector<Piece>* gathering = nullptr;
    // The area the layers being drawn are cut to (masks nest: each is cut to the one
    // it lies under).
    const MaskRegion* mask = nullptr;

    // --- Drawing ------------------------------------------------------------------
    void timeline(const TimelinePlayer& timeline, const Matrix& m, const ColourTransform& cx, const RectF& clip) {
        struct Mask {
            int clipDepth;
            RectF clip;
            std::unique_ptr<MaskRegion> region;
        };
        std::vector<Mask> masks;
        const MaskRegion* const outer = mask;
        RectF current = clip;
        for (const auto& [depth, object] : timeline.displayList()) {
            const size_t before = masks.size();
            std::erase_if(masks, [depth = depth](const Mask& m) { return depth > m.clipDepth; });
            if (masks.size() != before) {
                current = masks.empty() ? clip : masks.back().clip;
                mask = masks.empty() ? outer : masks.back().region.get();
            }
            const Matrix placed = m * object.matrix;
            if (object.clipDepth > 0) {
                auto region = std::make_unique<MaskRegion>(maskRegion(object, placed, cx, current));
                const std::optional<Rect> b = region->bounds();
                const RectF box = b ? RectF{toFloat(b->xMin), toFloat(b->yMin), toFloat(b->xMax - b->xMin),
                                            toFloat(b->yMax - b->yMin)}
                                    : RectF{};
                masks.push_back({object.clipDepth, intersect(current, box), std::move(region)});
                current = masks.back().clip;
                mask = masks.back().region.get();
                continue;
            }
            if (current.width <= 0 || current.height <= 0) continue;
            canvas.setClipRect(current);
            character(object.characterId, placed, cx * object.colourTransform, &object, current);
        }
        mask = outer;
    }

    // The filled area of a mask layer: everything its character covers, whatever the
    // colours, cut to the mask it lies under.
    MaskRegion maskRegion(const DisplayObject& object, const Matrix& placed, const ColourTransform& cx,
                          const RectF& clip) {
        std::vector<Contour> polygons;
        std::vector<Contour>* const saved = collecting;
        collecting = &polygons;
        character(object.characterId, placed, cx, &object, clip);
        collecting = saved;
        if (std::optional<MaskRegion> region = MaskRegion::fromPolygons(polygons, *player.setup_.tessellator))
            return std::move(*region);
        player.logOnce("mask", "Flash movie " + player.name_ +
                                   ": a mask of crossing outlines with too many points hides what it masks.");
        return {};
    }

    // Every piece drawn goes through here: collected while a mask is built, cut to the
    // active mask, then drawn (texture 0: a plain coloured quad). A triangle repeats its
    // last corner.
    void emit(const PointF (&points)[4], const Colour (&colours)[4], TextureId texture, const PointF (&coords)[4]) {
        if (!mask && !collecting) return draw(points, colours, texture, coords);
        ClipPolygon polygon;
        for (int i = 0; i < 4; ++i) {
            if (i == 3 && points[3].x == points[2].x && points[3].y == points[2].y) break;
            ClipVertex& v = polygon.emplace_back();
            v.at = {points[i].x, points[i].y};
            for (int c = 0; c < 4; ++c) v.values[size_t(c)] = (colours[i] >> (8 * c)) & 0xFF;
            v.values[4] = coords[i].x;
            v.values[5] = coords[i].y;
        }
        if (!mask) return submit(polygon, texture);
        std::vector<ClipPolygon> pieces;
        mask->clip(polygon, pieces);
        for (const ClipPolygon& piece : pieces) submit(piece, texture);
    }

    void submit(const ClipPolygon& polygon, TextureId texture) {
        if (collecting) {
            Contour& outline = collecting->emplace_back();
            for (const ClipVertex& v : polygon) outline.push_back(v.at);
            return;
        }
        auto colour = [](const ClipVertex& v) {
            Colour c = 0;
            for (int i = 0; i < 4; ++i) c |= uint32_t(std::clamp(std::lround(v.values[size_t(i)]), 0L, 255L)) << (8 * i);
            return c;
        };
        // Convex pieces, drawn as a fan of quads.
        for (size_t i = 1; i + 1 < polygon.size(); i += 2) {
            const ClipVertex& a = polygon[0];
            const ClipVertex& b = polygon[i];
            const ClipVertex& c = polygon[i + 1];
            const ClipVertex& d = polygon[std::min(i + 2, polygon.size() - 1)];
            const PointF points[4] = {toPointF(a.at), toPointF(b.at), toPointF(c.at), toPointF(d.at)};
            const Colour colours[4] = {colour(a), colour(b), colour(c), colour(d)};
            const PointF coords[4] = {{toFloat(a.values[4]), toFloat(a.values[5])},
                                      {toFloat(b.values[4]), toFloat(b.values[5])},
                                      {toFloat(c.values[4]), toFloat(c.values[5])},
                                      {toFloat(d.values[4]), toFloat(d.values[5])}};
            draw(points, colours, texture, coords);
        }
    }

    void draw(const PointF (&points)[4], const Colour (&colours)[4], TextureId texture, const PointF (&coords)[4]) {
        if (gathering) {
            gathering->push_back(
                {std::to_array(points), std::to_array(colours), texture, std::to_array(coords), filteringNow});
            return;
        }
        if (texture) canvas.mapImage(texture, points, colours, coords, BlendMode::alpha);
        else canvas.fillQuad(points, colours, BlendMode::alpha);
    }

    static RectF intersect(const RectF& a, const RectF& b) {
        const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
        return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }

    void character(uint16_t id, const Matrix& m, const ColourTransform& cx, const DisplayObject* placed,
                   const RectF& clip, int nesting = 0) {
        if (nesting > TimelinePlayer::kMaxNesting) return;
        if (const Shape* s = movie.find<Shape>(id)) return pictureOrShape(meshOwner(shapeMesh, id), *s, m, cx);
        if (const MorphShape* s = movie.find<MorphShape>(id)) {
            const int ratio = placed ? placed->ratio : 0;
            return pictureOrShape(meshOwner(morphMesh, id, uint64_t(ratio)), morphAt(*s, ratio / 65535.0), m, cx);
        }
        if (const Text* t = movie.find<Text>(id)) return text(*t, m * t->matrix, cx);
        if (const EditText* t = movie.find<EditText>(id)) return editText(id, *t, m, cx);
        if (const Button* b = movie.find<Button>(id)) {
            const ButtonState state = placed ? placed->buttonState : ButtonState::up;
            for (size_t i = 0; i < b->records.size(); ++i) {
                const ButtonRecord& r = b->records[i];
                if (!shownIn(r, state) || movie.find<Button>(r.characterId)) continue;  // as in characterBounds
                const Matrix at = m * r.matrix;
                const ColourTransform tint = cx * r.colourTransform;
                if (placed && i < placed->stateSprites.size() && placed->stateSprites[i])
                    timeline(*placed->stateSprites[i], at, tint, clip);
                else character(r.characterId, at, tint, nullptr, clip, nesting + 1);
            }
            return;
        }
        if (placed && placed->sprite) timeline(*placed->sprite, m, cx, clip);
    }

    void text(const Text& t, const Matrix& m, const ColourTransform& cx) {
        for (const TextRecord& record : t.records) {
            const Font* font = movie.find<Font>(record.fontId);
            if (!font) continue;
            const double scale = record.height / (font->emSquare20 ? 1024.0 * 20 : 1024.0);
            for (const TextGlyph& g : record.glyphs) {
                if (g.index < 0 || g.index >= static_cast<int>(font->glyphs.size())) continue;
                Shape glyph = font->glyphs[size_t(g.index)];
                glyph.fills[0].colour = record.colour;
                const Matrix at = m * Matrix{scale, 0, 0, scale, g.x, record.y};
                shape(meshOwner(glyphMesh, record.fontId, uint64_t(g.index)), glyph, at, cx);
            }
        }
    }

    // A text field's text rendered at its on-screen size (to the next power of two, so
    // a field that grows slowly is not rendered again each frame) and mapped over its
    // bounds.
    void editText(uint16_t id, const EditText& field, const Matrix& m, const ColourTransform& cx) {
        if (!field.hasText || field.initialText.empty() || player.setup_.deviceFont.empty() || !std::isfinite(scaleOf(m)))
            return;
        if (!player.deviceFont_) player.deviceFont_ = std::make_unique<DeviceFont>(player.setup_.deviceFont);
        if (!player.deviceFont_->usable()) {
            player.logOnce("font", "Flash movie " + player.name_ + ": text fields are not drawn (no usable font).");
            return;
        }
        const int level = static_cast<int>(std::clamp(std::ceil(std::log2(std::max(scaleOf(m), 1e-9))), -20.0, 8.0));
        const double scale = std::ldexp(1.0, level);
        const Rect& b = field.bounds;
        const int width = static_cast<int>(std::clamp(std::ceil((b.xMax - b.xMin) * scale), 0.0, 2048.0));
        const int height = static_cast<int>(std::clamp(std::ceil((b.yMax - b.yMin) * scale), 0.0, 2048.0));
        const uint64_t key = uint64_t(4) << 56 | uint64_t(level + 32) << 16 | id;
        int madeWidth = 1, madeHeight = 1;
        auto render = [&] {
            const std::string text = field.html ? plainTextOfHtml(field.initialText) : field.initialText;
            std::optional<Bitmap> pixels =
                player.deviceFont_->render(text, width, height, field.height * scale, field.colour, field.align);
            if (!pixels) return std::vector<uint8_t>(4, 0);  // one clear texel
            madeWidth = pixels->width;
            madeHeight = pixels->height;
            return std::move(pixels->rgba);
        };
        const Point corners[4] = {m.apply({b.xMin, b.yMin}), m.apply({b.xMax, b.yMin}), m.apply({b.xMax, b.yMax}),
                                  m.apply({b.xMin, b.yMax})};
        const PointF points[4] = {toPointF(corners[0]), toPointF(corners[1]), toPointF(corners[2]), toPointF(corners[3])};
        const PointF coords[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const Colour tint = tintOf(cx);
        const Colour tints[4] = {tint, tint, tint, tint};
        if (collecting) return emit(points, tints, 0, coords);  // a mask: the field's whole box
        const TextureId texture = this->texture(key, render, 1, 1, &madeWidth, &madeHeight);
        if (!texture) return;
        filtering(true);
        emit(points, tints, texture, coords);
    }

    // --- Pictures of shapes -------------------------------------------------------
    // A shape met again as it was, but for whole pixels of movement, is copied from its
    // picture. Masks cut what they mask piece by piece, so shapes under one (or making
    // one) are drawn as they are.
    void pictureOrShape(uint64_t owner, const Shape& s, const Matrix& m, const ColourTransform& cx) {
        if (mask || collecting || !drawnFromPicture(owner, s, m, cx)) shape(owner, s, m, cx);
    }

    bool drawnFromPicture(uint64_t owner, const Shape& s, const Matrix& m, const ColourTransform& cx) {
        if (!player.setup_.shapePictures || !std::isfinite(scaleOf(m))) return false;
        const double wholeX = std::floor(m.tx), wholeY = std::floor(m.ty);
        if (!(std::abs(wholeX) < kFarPixels && std::abs(wholeY) < kFarPixels)) return false;
        usePictureCanvas();
        const ShapePictures::Key key{
            owner,
            {m.a, m.b, m.c, m.d, m.tx - wholeX, m.ty - wholeY},
            {cx.mul[0], cx.mul[1], cx.mul[2], cx.mul[3], cx.add[0], cx.add[1], cx.add[2], cx.add[3]},
            smooth};
        ShapePictures& pictures = player.pictures_;
        ShapePictures::Picture picture;
        switch (pictures.meet(key, player.framesDrawn_, picture)) {
            case ShapePictures::Sight::first:
            case ShapePictures::Sight::refused:
                return false;
            case ShapePictures::Sight::pictured:
                copyPicture(picture, wholeX, wholeY);
                return true;
            case ShapePictures::Sight::again:
                break;
        }
        // Pixels a picture leaves empty must be empty in the shape too.
        if (!opaque(s, cx) || picturePage() < 0) {
            pictures.refuse(key);
            return false;
        }
        std::vector<Piece> pieces;
        const uint64_t textureGeneration = player.textureGeneration_;
        gathering = &pieces;
        shape(owner, s, m, cx);
        gathering = nullptr;
        // Textures let go of while the pieces were gathered (the movie's limit reached)
        // cannot draw them: the shape is drawn again as it is.
        if (player.textureGeneration_ != textureGeneration) return false;
        const RectF box = pictureBox(pieces);
        std::optional<ShapePictures::Picture> made;
        if (pieces.size() >= kMinPicturePieces && box.width <= ShapePictures::kMaxPictureSize &&
            box.height <= ShapePictures::kMaxPictureSize && std::abs(box.x - wholeX) < kFarPixels &&
            std::abs(box.y - wholeY) < kFarPixels)
            made = pictures.make(key, int(box.x - wholeX), int(box.y - wholeY), int(box.width), int(box.height),
                                 player.framesDrawn_);
        else
            pictures.refuse(key);
        if (!made) {
            for (const Piece& piece : pieces) drawPiece(piece, 0, 0);
            return true;
        }
        renderPicture(*made, pieces, float(made->x) - box.x, float(made->y) - box.y);
        copyPicture(*made, wholeX, wholeY);
        return true;
    }

    // The whole pixels the pieces cover, with a pixel of margin all round: rasterisers may
    // differ by a pixel at a shape's edge. Not a number or endless when a piece is.
    static RectF pictureBox(const std::vector<Piece>& pieces) {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const Piece& piece : pieces)
            for (const PointF& p : piece.points) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
        const float left = std::floor(x0) - 1, top = std::floor(y0) - 1;
        return {left, top, std::ceil(x1) + 1 - left, std::ceil(y1) + 1 - top};
    }

    // Every fill and line covers its pixels wholly: no colour lets what is under it through.
    static bool opaque(const Shape& s, const ColourTransform& cx) {
        const bool tintOpaque = tintOf(cx) >> 24 == 0xFF;
        const auto solid = [&cx](Rgba c) { return toColour(cx.apply(c)) >> 24 == 0xFF; };
        return std::ranges::all_of(s.fills,
                                   [&](const FillStyle& f) {
                                       if (f.kind == FillKind::solid) return solid(f.colour);
                                       return f.kind != FillKind::bitmap && tintOpaque &&
                                              std::ranges::all_of(f.stops, [](const GradientStop& stop) {
                                                  return stop.colour.a == 255;
                                              });
                                   }) &&
               std::ranges::all_of(s.lines, [&](const LineStyle& l) { return solid(l.colour); });
    }

    // Pictures belong to the canvas they were made on; the page is made once, on the first
    // need (-1: the canvas has none).
    void usePictureCanvas() {
        if (player.pictureCanvas_ == &canvas) return;
        player.pictures_.clear();
        player.pictureCanvas_ = &canvas;
        player.picturePage_.reset();
    }
    int picturePage() {
        if (!player.picturePage_)
            player.picturePage_ = canvas.addRenderTargets(1, ShapePictures::kPageSize, ShapePictures::kPageSize, true);
        return *player.picturePage_;
    }

    void drawPiece(const Piece& piece, float dx, float dy) {
        filtering(piece.linear);
        const PointF points[4] = {{piece.points[0].x + dx, piece.points[0].y + dy},
                                  {piece.points[1].x + dx, piece.points[1].y + dy},
                                  {piece.points[2].x + dx, piece.points[2].y + dy},
                                  {piece.points[3].x + dx, piece.points[3].y + dy}};
        const Colour colours[4] = {piece.colours[0], piece.colours[1], piece.colours[2], piece.colours[3]};
        const PointF coords[4] = {piece.coords[0], piece.coords[1], piece.coords[2], piece.coords[3]};
        draw(points, colours, piece.texture, coords);
    }

    // The pieces moved onto the picture's place on the page, over transparent texels.
    void renderPicture(const ShapePictures::Picture& picture, const std::vector<Piece>& pieces, float dx, float dy) {
        const RectF place{float(picture.x), float(picture.y), float(picture.width), float(picture.height)};
        canvas.renderOnTarget(*player.picturePage_, 0, false, [&] {
            canvas.setClipRect(place);
            canvas.eraseRect(place, 0);
            for (const Piece& piece : pieces) drawPiece(piece, dx, dy);
        });
    }

    // Texel for pixel. Its texels are opaque where the shape is and transparent around
    // it; transparent ones are dropped, so no blending is needed.
    void copyPicture(const ShapePictures::Picture& picture, double wholeX, double wholeY) {
        const float x = float(wholeX + picture.left), y = float(wholeY + picture.top);
        const float w = float(picture.width), h = float(picture.height);
        const PointF points[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        constexpr float kTexel = 1.0f / ShapePictures::kPageSize;
        const float u0 = float(picture.x) * kTexel, v0 = float(picture.y) * kTexel;
        const float u1 = float(picture.x + picture.width) * kTexel, v1 = float(picture.y + picture.height) * kTexel;
        const PointF coords[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        constexpr Colour kWhite = 0xFFFFFFFF;
        const Colour colours[4] = {kWhite, kWhite, kWhite, kWhite};
        filtering(false);
        canvas.mapImage(canvas.targetTexture(*player.picturePage_), points, colours, coords, BlendMode::opaque);
    }

    void shape(uint64_t owner, const Shape& s, const Matrix& m, const ColourTransform& cx) {
        if (!std::isfinite(scaleOf(m))) return;
        const ShapeMesh& mesh = player.meshFor(owner, s, scaleOf(m));
        for (const FillMesh& f : mesh.fills) fill(owner, s.fills[size_t(f.fill - 1)], f, m, cx);
        for (const LineMesh& l : mesh.lines) line(s.lines[size_t(l.line - 1)], l, m, cx);
    }

    void fill(uint64_t owner, const FillStyle& style, const FillMesh& mesh, const Matrix& m, const ColourTransform& cx) {
        const std::vector<Point>& t = mesh.triangles;
        // Paired triangles may make a quad that is not convex: only the canvas draws
        // them; cutting and collecting take the triangles.
        const bool quads = !mask && !collecting && !(style.kind == FillKind::bitmap && style.repeating);
        // A mask covers its whole filled area, whatever the fill's colours.
        if (collecting || style.kind == FillKind::solid) {
            const Colour c = collecting ? 0xFFFFFFFF : toColour(cx.apply(style.colour));
            if (c >> 24 == 0) return;
            const Colour colours[4] = {c, c, c, c};
            if (quads) {
                for (size_t i = 0; i + 3 < mesh.quads.size(); i += 4) {
                    const Point* q = &mesh.quads[i];
                    const PointF points[4] = {toPointF(m.apply(q[0])), toPointF(m.apply(q[1])), toPointF(m.apply(q[2])),
                                              toPointF(m.apply(q[3]))};
                    draw(points, colours, 0, kNoCoords);
                }
                return;
            }
            for (size_t i = 0; i + 2 < t.size(); i += 3) {
                const Point a = m.apply(t[i]), b = m.apply(t[i + 1]), d = m.apply(t[i + 2]);
                const PointF points[4] = {toPointF(a), toPointF(b), toPointF(d), toPointF(d)};
                emit(points, colours, 0, kNoCoords);
            }
            return;
        }
        const FillTexture source = fillTexture(owner, mesh.fill, style);
        if (!source.id) return;
        filtering(style.kind == FillKind::bitmap ? style.smoothed : magnified(style, m));
        // Shape units to the fill's unit square (a bitmap's: the texture) through the
        // fill's own space.
        const Matrix inverse = style.matrix.inverse();
        auto unitPoint = [&](Point p) -> Point {
            const Point g = inverse.apply(p);
            if (style.kind == FillKind::bitmap) return {g.x / source.width, g.y / source.height};
            return {(g.x + 16384) / 32768, style.kind == FillKind::linear ? 0.5 : (g.y + 16384) / 32768};
        };
        const Colour tint = tintOf(cx);
        const Colour tints[4] = {tint, tint, tint, tint};
        const bool repeating = style.kind == FillKind::bitmap && style.repeating;
        if (quads) {
            for (size_t i = 0; i + 3 < mesh.quads.size(); i += 4) {
                const Point* q = &mesh.quads[i];
                const std::array<Point, 4> at = {m.apply(q[0]), m.apply(q[1]), m.apply(q[2]), m.apply(q[3])};
                const std::array<Point, 4> unit = {unitPoint(q[0]), unitPoint(q[1]), unitPoint(q[2]), unitPoint(q[3])};
                if (source.clampToSquare && !std::all_of(unit.begin(), unit.end(), insideSquare)) {
                    clampedTriangle({at[0], at[1], at[2]}, {unit[0], unit[1], unit[2]}, source, tints);
                    clampedTriangle({at[0], at[2], at[3]}, {unit[0], unit[2], unit[3]}, source, tints);
                    continue;
                }
                const PointF points[4] = {toPointF(at[0]), toPointF(at[1]), toPointF(at[2]), toPointF(at[3])};
                const PointF coords[4] = {source.at(unit[0]), source.at(unit[1]), source.at(unit[2]), source.at(unit[3])};
                draw(points, tints, source.id, coords);
            }
            return;
        }
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const std::array<Point, 3> at = {m.apply(t[i]), m.apply(t[i + 1]), m.apply(t[i + 2])};
            const std::array<Point, 3> unit = {unitPoint(t[i]), unitPoint(t[i + 1]), unitPoint(t[i + 2])};
            if (repeating && repeatTiles(at, unit, source.id, tints)) continue;
            if (source.clampToSquare && !std::all_of(unit.begin(), unit.end(), insideSquare)) {
                clampedTriangle(at, unit, source, tints);
                continue;
            }
            const PointF points[4] = {toPointF(at[0]), toPointF(at[1]), toPointF(at[2]), toPointF(at[2])};
            const PointF coords[4] = {source.at(unit[0]), source.at(unit[1]), source.at(unit[2]), source.at(unit[2])};
            emit(points, tints, source.id, coords);
        }
    }

    // Linear filtering when the game smooths and the movie asks for it (bitmap fills
    // say whether they are smoothed).
    void filtering(bool linear) {
        linear = linear && smooth;
        if (linear == filteringNow) return;
        canvas.setAntialias(linear);
        filteringNow = linear;
    }

    // Whether a gradient's square shows larger than its picture, so filtering shows: drawn
    // no larger, neighbouring texels differ by a few steps of the ramp at most, and the
    // nearest texel costs software GL a fraction of four filtered ones.
    static bool magnified(const FillStyle& style, const Matrix& m) {
        const Matrix toSurface = m * style.matrix;
        const double across = std::hypot(toSurface.a, toSurface.b) * 32768;
        const double down = std::hypot(toSurface.c, toSurface.d) * 32768;
        if (style.kind == FillKind::linear) return !(across <= kLinearGradientWidth);
        return !(std::max(across, down) <= kRadialGradientSize);
    }

    // A convex piece drawn as a fan of triangles, with the texture coordinates made from
    // each corner's `at`.
    template <class CoordsOf>
    void emitFan(const ClipPolygon& piece, CoordsOf coordsOf, TextureId texture, const Colour (&tints)[4]) {
        for (size_t k = 1; k + 1 < piece.size(); ++k) {
            const ClipVertex* corners[3] = {&piece[0], &piece[k], &piece[k + 1]};
            PointF points[4], coords[4];
            for (size_t c = 0; c < 4; ++c) {
                const ClipVertex& v = *corners[std::min<size_t>(c, 2)];
                points[c] = {toFloat(v.values[0]), toFloat(v.values[1])};
                coords[c] = coordsOf(v.at);
            }
            emit(points, tints, texture, coords);
        }
    }

    // A triangle of a repeating fill, cut where the texture repeats: each piece is drawn
    // with its coordinates moved into the texture. False when it would take too many
    // pieces (a texture shrunk to almost nothing): it is drawn clamped then.
    bool repeatTiles(const std::array<Point, 3>& at, const std::array<Point, 3>& tex, TextureId texture,
                     const Colour (&tints)[4]) {
        const auto [uMin, uMax] = std::minmax({tex[0].x, tex[1].x, tex[2].x});
        const auto [vMin, vMax] = std::minmax({tex[0].y, tex[1].y, tex[2].y});
        if (!std::isfinite(uMin + uMax + vMin + vMax)) return false;
        const double i0 = std::floor(uMin), i1 = std::max(i0, std::ceil(uMax) - 1);
        const double j0 = std::floor(vMin), j1 = std::max(j0, std::ceil(vMax) - 1);
        if ((i1 - i0 + 1) * (j1 - j0 + 1) > kMaxTilesPerTriangle) return false;
        ClipPolygon triangle(3);
        for (size_t k = 0; k < 3; ++k) triangle[k] = {tex[k], {at[k].x, at[k].y}};
        for (double j = j0; j <= j1; ++j)
            for (double i = i0; i <= i1; ++i) {
                const auto inTile = [i, j](Point p) { return PointF{toFloat(p.x - i), toFloat(p.y - j)}; };
                emitFan(clipToRect(triangle, {i, i + 1, j, j + 1}), inTile, texture, tints);
            }
        return true;
    }

    // A triangle of a gradient on a shared page that reaches beyond the gradient's
    // square: cut along the square's sides, each piece outside takes the colours of the
    // square's edge, as a texture of its own clamps to its edge.
    void clampedTriangle(const std::array<Point, 3>& at, const std::array<Point, 3>& unit, const FillTexture& source,
                         const Colour (&tints)[4]) {
        constexpr double kFar = 1e300;
        constexpr std::array<std::array<double, 2>, 3> kBands{{{-kFar, 0}, {0, 1}, {1, kFar}}};
        const auto onSquare = [&](Point p) { return source.at({std::clamp(p.x, 0.0, 1.0), std::clamp(p.y, 0.0, 1.0)}); };
        ClipPolygon triangle(3);
        for (size_t k = 0; k < 3; ++k) triangle[k] = {{clampFar(unit[k].x), clampFar(unit[k].y)}, {at[k].x, at[k].y}};
        for (const auto& v : kBands)
            for (const auto& u : kBands) emitFan(clipToRect(triangle, {u[0], u[1], v[0], v[1]}), onSquare, source.id, tints);
    }

    // Far-off unit coordinates are brought within reach of the cutting; one that is not a
    // number (a gradient squeezed flat) takes the gradient's outer end.
    static double clampFar(double c) { return std::isnan(c) ? 2.0 : std::clamp(c, -1e200, 1e200); }

    // Within the square, give or take a quarter of the finest texel (a linear gradient's
    // 256th of the square): a picture's border on its page repeats its edge further.
    static bool insideSquare(Point unit) {
        constexpr double kSlack = 0.25 / 256;
        return unit.x >= -kSlack && unit.x <= 1 + kSlack && unit.y >= -kSlack && unit.y <= 1 + kSlack;
    }

    FillTexture fillTexture(uint64_t owner, int fillIndex, const FillStyle& style) {
        if (style.kind == FillKind::bitmap) {
            const Bitmap* bitmap = movie.find<Bitmap>(style.bitmapId);
            if (!bitmap) return {};
            // A repeating fill's texture holds several copies of a small bitmap, so
            // fewer pieces are cut where it repeats.
            const int across = style.repeating ? std::clamp(kTiledTextureSize / std::max(bitmap->width, 1), 1, 64) : 1;
            const int down = style.repeating ? std::clamp(kTiledTextureSize / std::max(bitmap->height, 1), 1, 64) : 1;
            const int width = bitmap->width * across, height = bitmap->height * down;
            const uint64_t key = uint64_t(3) << 56 | uint64_t(style.repeating) << 40 | style.bitmapId;
            const TextureId id = texture(key, [&] { return tiled(*bitmap, across, down); }, width, height);
            return {id, double(width), double(height)};
        }
        // Morph gradients change with the ratio; their key includes it through `owner`.
        // They keep textures of their own: on a page, every ratio would take room.
        const uint64_t key = (owner ^ uint64_t(fillIndex) << 40) | uint64_t(1) << 63;
        const bool lasting = owner >> 56 != morphMesh;
        const GradientAtlas::Spot* spot = lasting ? player.atlas_.find(key) : nullptr;
        if (spot && spot->uploaded && player.pageTextures_[size_t(spot->page)].id) {
            const FlashPlayer::PageTexture& page = player.pageTextures_[size_t(spot->page)];
            const double width = GradientAtlas::kPageWidth, height = page.height;
            return {page.id, 1, 1, {spot->x / width, spot->y / height}, {spot->width / width, spot->height / height}, true};
        }
        // A gradient met for the first time draws from a texture of its own this frame,
        // and from its page once the page has gone up again.
        GradientImage image;
        int width = 0, height = 0;
        auto make = [&] {
            image = gradientImage(style);
            width = image.width;
            height = image.height;
            return image.rgba;
        };
        const TextureId id = texture(key, make, 0, 0, &width, &height);
        if (lasting && !image.rgba.empty()) player.atlas_.add(key, image);
        return {id};
    }

    // Textures are kept on the canvas they were made on; drawing on another starts over.
    void useCanvas() {
        if (player.textureCanvas_ && player.textureCanvas_ != &canvas) player.releaseTextures();
        player.textureCanvas_ = &canvas;
    }

    // Pages with gradients added since the last frame go up again, and the textures of
    // their own that drew those gradients meanwhile are released.
    void uploadGradientPages() {
        useCanvas();
        const std::vector<GradientAtlas::Page>& pages = player.atlas_.pages();
        player.pageTextures_.resize(pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            const GradientAtlas::Page& page = pages[i];
            if (page.pending.empty()) continue;
            FlashPlayer::PageTexture& uploaded = player.pageTextures_[i];
            if (uploaded.id) canvas.releaseTexture(uploaded.id);
            uploaded = {canvas.createTexture(PixelData{GradientAtlas::kPageWidth, page.height(), page.rgba.data()}),
                        page.height()};
            if (!uploaded.id) continue;
            for (uint64_t key : page.pending) {
                const auto own = player.textures_.find(key);
                if (own == player.textures_.end()) continue;
                canvas.releaseTexture(own->second);
                player.textures_.erase(own);
            }
            player.atlas_.markUploaded(int(i));
        }
    }

    template <class MakePixels>
    TextureId texture(uint64_t key, MakePixels make, int width, int height, int* madeWidth = nullptr,
                      int* madeHeight = nullptr) {
        useCanvas();
        const auto found = player.textures_.find(key);
        if (found != player.textures_.end()) return found->second;
        if (player.textures_.size() >= kMaxTextures) {
            player.releaseTextures();
            useCanvas();
        }
        const std::vector<uint8_t> pixels = make();
        if (madeWidth) {
            width = *madeWidth;
            height = *madeHeight;
        }
        const TextureId id = canvas.createTexture(PixelData{width, height, pixels.data()});
        player.textures_.emplace(key, id);
        return id;
    }

    // --- Lines ------------------------------------------------------------------------
    // A line is a quad along each segment; the gaps on the outer side of its corners are
    // filled by its join, and its open ends get its caps.
    struct Stroke {
        Draw& draw;
        const LineStyle& style;
        double half;  // half the width, surface pixels
        Colour colours[4];

        void triangle(Point a, Point b, Point c) {
            const PointF points[4] = {toPointF(a), toPointF(b), toPointF(c), toPointF(c)};
            draw.emit(points, colours, 0, kNoCoords);
        }
        void quad(Point a, Point b, Point c, Point d) {
            const PointF points[4] = {toPointF(a), toPointF(b), toPointF(c), toPointF(d)};
            draw.emit(points, colours, 0, kNoCoords);
        }
        // The pie slice around `centre` from angle `from` turning by `sweep`.
        void arc(Point centre, double from, double sweep) {
            // Steps short enough that the arc leaves its circle by under a quarter pixel.
            const double step = 2 * std::acos(std::clamp(1 - 0.25 / half, -1.0, 1.0));
            const int steps = static_cast<int>(std::clamp(std::ceil(std::abs(sweep) / std::max(step, 1e-3)), 1.0, 32.0));
            Point previous{centre.x + half * std::cos(from), centre.y + half * std::sin(from)};
            for (int i = 1; i <= steps; ++i) {
                const double angle = from + sweep * i / steps;
                const Point next{centre.x + half * std::cos(angle), centre.y + half * std::sin(angle)};
                triangle(centre, previous, next);
                previous = next;
            }
        }

        static Point unit(Point from, Point to) {
            const double length = std::hypot(to.x - from.x, to.y - from.y);
            return {(to.x - from.x) / length, (to.y - from.y) / length};
        }
        Point offset(Point p, Point direction, double side) const {
            return {p.x - direction.y * half * side, p.y + direction.x * half * side};
        }

        void polyline(const std::vector<Point>& points) {
            if (points.size() < 2) return;
            const bool closed = !style.noClose && points.size() > 2 &&
                                std::hypot(points.front().x - points.back().x, points.front().y - points.back().y) < 1e-6;
            for (size_t i = 1; i < points.size(); ++i) {
                const Point d = unit(points[i - 1], points[i]);
                quad(offset(points[i - 1], d, 1), offset(points[i], d, 1), offset(points[i], d, -1),
                     offset(points[i - 1], d, -1));
                if (i + 1 < points.size()) join(points[i], d, unit(points[i], points[i + 1]));
            }
            if (closed) {
                join(points.back(), unit(points[points.size() - 2], points.back()), unit(points[0], points[1]));
                return;
            }
            cap(points.front(), unit(points[1], points[0]), style.startCap);
            cap(points.back(), unit(points[points.size() - 2], points.back()), style.endCap);
        }

        // The corner at p from direction `in` to direction `out`.
        void join(Point p, Point in, Point out) {
            const double turn = in.x * out.y - in.y * out.x;
            if (std::abs(turn) < 1e-9 && in.x * out.x + in.y * out.y > 0) return;  // straight on
            const double side = turn >= 0 ? -1 : 1;  // the outer side of the corner
            const Point a = offset(p, in, side), b = offset(p, out, side);
            if (style.join == LineJoin::round) {
                const double from = std::atan2(a.y - p.y, a.x - p.x);
                double sweep = std::atan2(b.y - p.y, b.x - p.x) - from;
                if (sweep > M_PI) sweep -= 2 * M_PI;
                if (sweep < -M_PI) sweep += 2 * M_PI;
                return arc(p, from, sweep);
            }
            // The miter's tip lies along the sum of the two normals, 1 / cos(half the
            // corner's angle) half widths away.
            const Point n{(a.x - p.x) + (b.x - p.x), (a.y - p.y) + (b.y - p.y)};
            const double sum = std::hypot(n.x, n.y) / half;  // 2 cos(angle / 2)
            if (style.join == LineJoin::miter && sum > 1e-9 && 1 / sum <= style.miterLimit) {
                const double reach = 2 / (sum * sum);
                return quad(p, a, {p.x + n.x * reach, p.y + n.y * reach}, b);
            }
            triangle(p, a, b);
        }

        // The end at p, the line running off in `direction`.
        void cap(Point p, Point direction, LineCap kind) {
            if (kind == LineCap::none) return;
            const Point a = offset(p, direction, 1), b = offset(p, direction, -1);
            if (kind == LineCap::square) {
                const Point ahead{direction.x * half, direction.y * half};
                return quad(a, {a.x + ahead.x, a.y + ahead.y}, {b.x + ahead.x, b.y + ahead.y}, b);
            }
            arc(p, std::atan2(a.y - p.y, a.x - p.x), -M_PI);
        }
    };

    void line(const LineStyle& style, const LineMesh& mesh, const Matrix& m, const ColourTransform& cx) {
        const Colour c = toColour(cx.apply(style.colour));
        if (c >> 24 == 0 && !collecting) return;
        Stroke stroke{*this, style, std::max(1.0, style.width * scaleOf(m)) / 2, {c, c, c, c}};
        std::vector<Point> points;
        for (const Contour& polyline : mesh.polylines) {
            points.clear();
            for (const Point& p : polyline) {
                const Point at = m.apply(p);
                if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
                if (points.empty() || std::hypot(at.x - points.back().x, at.y - points.back().y) > 1e-9)
                    points.push_back(at);
            }
            stroke.polyline(points);
        }
    }
};

const ShapeMesh& FlashPlayer::meshFor(uint64_t owner, const Shape& shape, double scale) {
    // Tessellations are kept per power-of-two size so a shape that grows is redone only
    // when its curves would show their segments.
    const int level = static_cast<int>(std::clamp(std::ceil(std::log2(std::max(scale, 1e-9))), -60.0, 60.0));
    const uint64_t key = owner ^ (uint64_t(level + 64) << 48);
    const auto found = meshes_.find(key);
    if (found != meshes_.end()) return found->second;
    if (meshes_.size() >= kMaxMeshes) meshes_.clear();
    const double tolerance = kTolerancePixels / std::ldexp(1.0, level);
    const ShapeMesh& mesh = meshes_.emplace(key, buildMesh(shape, tolerance, *setup_.tessellator)).first->second;
    if (mesh.fillsLeftOut > 0)
        logOnce("fill", "Flash movie " + name_ + ": a fill of crossing outlines with too many points is not drawn.");
    return mesh;
}

void FlashPlayer::draw(Canvas& canvas, const RectF& rect) {
    if (!root_ || rect.width <= 0 || rect.height <= 0) return;
    const Rect& stage = movie_->frameSize;
    const double stageWidth = stage.xMax - stage.xMin, stageHeight = stage.yMax - stage.yMin;
    if (stageWidth <= 0 || stageHeight <= 0) return;
    const double sx = rect.width / stageWidth, sy = rect.height / stageHeight;
    const Matrix toSurface{sx, 0, 0, sy, rect.x - stage.xMin * sx, rect.y - stage.yMin * sy};
    Rgba background = movie_->background;
    background.a = 255;
    canvas.setClipRect(rect);
    // Erased rather than filled: a clear costs a software rasteriser next to nothing.
    canvas.eraseRect(rect, toColour(background));
    ++framesDrawn_;
    Draw drawing{*this, canvas, *movie_, rect};
    drawing.uploadGradientPages();
    drawing.timeline(*root_, toSurface, ColourTransform{}, rect);
    drawing.filtering(true);  // the game's own again
    canvas.setClipRect(std::nullopt);
}

std::optional<FlashPlayer::ButtonRef> FlashPlayer::buttonAt(Point stagePoint) {
    std::optional<ButtonRef> hit;
    auto search = [&](auto& self, const std::shared_ptr<TimelinePlayer>& timeline, const Matrix& m, int nesting) -> void {
        if (nesting > TimelinePlayer::kMaxNesting) return;
        for (auto it = timeline->displayList().rbegin(); it != timeline->displayList().rend() && !hit; ++it) {
            const DisplayObject& object = it->second;
            if (object.clipDepth > 0) continue;
            const Matrix placed = m * object.matrix;
            if (object.sprite) {
                self(self, object.sprite, placed, nesting + 1);
                continue;
            }
            const Button* button = movie_->find<Button>(object.characterId);
            if (!button) continue;
            for (const ButtonRecord& r : button->records) {
                if (!r.hitTest) continue;
                const std::optional<Rect> area = characterBounds(*movie_, r.characterId, placed * r.matrix, nullptr);
                if (area && contains(*area, stagePoint)) {
                    hit = ButtonRef{timeline, it->first};
                    break;
                }
            }
        }
    };
    search(search, root_, Matrix{}, 0);
    return hit;
}

}  // namespace tessaly
