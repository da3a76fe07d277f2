// The particle field in its layer of the scene: each particle's frame drawn rotated
// about its centre, at scale 1, first tile only.
#include <cmath>

#include "data/images.h"
#include "render/layer_hooks.h"
#include "render/sprites.h"
#include "world/lookup.h"
#include "world/text.h"

namespace tessaly {

namespace {

// Particle images are kept loaded under the quoted name; the frame's cache is checked
// against the image's name since the slot may have been reused by another image.
const Rimages* particleImage(const Engine& engine, const std::string& name, int& slot) {
    // An empty name means this part has no image.
    if (name.empty()) return nullptr;
    const Rimages* cached = loadedImage(engine, slot);
    // The frame's slot is reused when its image carries this name, with or without a leading
    // quote. Otherwise the slot is looked up again and written back into the frame, so later draws
    // skip the search.
    if (!cached || (cached->name != name && cached->name != "\"" + name)) slot = findImage(engine, name);
    return loadedImage(engine, slot);
}

void drawRotated(Canvas& canvas, const Rimages& image, double centreX, double centreY, double angle, Colour tint,
                 BlendMode blend) {
    // Only the first tile is used; an empty texture draws nothing.
    const TextureId texture = image.tiles[0];
    if (!texture) return;
    const TileGeometry tile = tileGeometry(image, 1, 1);
    // u and v are the fraction of the texture the tile covers, for example a 30-pixel tile on a
    // 64-pixel texture gives u = 0.46875.
    const float u = float(tile.width) / float(tile.textureWidth), v = float(tile.height) / float(tile.textureHeight);
    // The corners are rotated about the centre by angle, in radians since std::cos and std::sin
    // take radians.
    const double c = std::cos(angle), s = std::sin(angle);
    const double hw = tile.width / 2.0, hh = tile.height / 2.0;
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    PointF points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = {float(centreX + corners[i][0] * c - corners[i][1] * s),
                     float(centreY + corners[i][0] * s + corners[i][1] * c)};
    const PointF texCoords[4] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
    const Colour colours[4] = {tint, tint, tint, tint};
    canvas.mapImage(texture, points, colours, texCoords, blend);
}

void drawParticle(Engine& engine, Canvas& canvas, const Particle& particle, const Rgb& light) {
    // Skipped when the object index is invalid or the state lies outside 1..kParticleStates.
    if (!engine.objects.valid(particle.objectIndex) || particle.state < 1 || particle.state > kParticleStates) return;
    Robj& object = engine.objects[particle.objectIndex];
    FrameList<Rframe, 30>& frames = object.frames[particle.state];
    const int number = particle.frame[particle.state];
    // The particle's frame number must lie within the frames stored for that state.
    if (number < 1 || number > frames.stored()) return;
    Rframe& frame = frames.edit(number);
    // Additive objects are drawn in plain white with additive blending; all others are lit by the
    // room light.
    const Colour tint = object.additive ? 0xFFFFFFFF : litColour(255, 255, 255, light, 255);
    // Positions are rounded half to even, so 2.5 becomes 2 and 3.5 becomes 4.
    const double x = double(roundHalfEven(particle.x)), y = double(roundHalfEven(particle.y));
    struct Part {
        const std::string& name;
        int& slot;
        int dx, dy;
    };
    // A frame has up to two images, each offset from the particle's position and each with its own
    // cached slot.
    for (const Part& part : {Part{frame.image, frame.imageSlot, frame.imageX, frame.imageY},
                             Part{frame.image2, frame.image2Slot, frame.image2X, frame.image2Y}}) {
        const Rimages* image = particleImage(engine, part.name, part.slot);
        if (!image) continue;
        const BlendMode blend = object.additive ? BlendMode::add : imageBlend(*image);
        drawRotated(canvas, *image, x + part.dx, y + part.dy, particle.angle, tint, blend);
    }
}

}  // namespace

void drawParticles(Engine& engine, Canvas& canvas, ParticleView view) {
    ParticleState& p = engine.particles;
    // The whole field is drawn in only one layer, the one its view names.
    if (p.view != int(view)) return;
    Rgb light;
    // Without a valid current room, the light stays a default Rgb.
    if (engine.rooms.valid(engine.currentRoom)) light = engine.rooms[engine.currentRoom].light;
    for (const Particle& particle : p.particles)
        if (particle.alive) drawParticle(engine, canvas, particle, light);
}

}  // namespace tessaly
