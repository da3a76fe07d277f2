/*
 * Moves the particle field each step. A pass may spawn one or two particles at an edge chosen from
 * the wind, then eases the wind toward its target by 0.2. Living particles then drift with the
 * wind against the camera scroll and rotate. Those far off screen are culled, and those inside the
 * current room's mask shapes die. Particles sit in a fixed ring reused through a cursor counted
 * from 1, so a new one overwrites the oldest slot; `living` counts the alive ones. Pre-warm passes
 * repeat the whole pass within the same call, and frame animation runs separately.
 */
#include "sim/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "script/effect_switches.h"
#include "sim/animation.h"
#include "world/text.h"

namespace tessaly {

namespace {

constexpr double kWindChange = 0.2;  // per pass and component
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kCullDelay = 6;
constexpr int kParticleMaskKind = 2;

// An invalid object index gives null; callers then use no size or skip the particle.
const Robj* particleObject(const Engine& engine, int index) {
    return engine.objects.valid(index) ? &engine.objects[index] : nullptr;
}

enum class Edge { right, left, bottom, top };

// The edge a particle enters from: one random draw of 16 weighted toward the sides the
// wind blows from; none while the air stands still.
bool pickEdge(Engine& engine, double vx, double vy, Edge& edge) {
    // The edge is the side the wind blows from: wind toward the left enters at the right edge.
    const bool left = vx < 0, right = vx > 0, up = vy < 0, down = vy > 0;
    if (!left && !right && !up && !down) return false;
    for (;;) {
        // Draws are banded 0-2, 3-5, 6-10 and 11-15 and drawn again until the band's direction is
        // blowing. With wind only downward, just 11 to 15 are accepted.
        const int draw = randomBelow(engine, 16);
        if (draw <= 2 && left) edge = Edge::right;
        else if (draw >= 3 && draw <= 5 && right) edge = Edge::left;
        else if (draw >= 6 && draw <= 10 && up) edge = Edge::bottom;
        else if (draw >= 11 && down) edge = Edge::top;
        else continue;
        return true;
    }
}

void spawn(Engine& engine, Edge edge) {
    ParticleState& p = engine.particles;
    const Robj* object = particleObject(engine, p.objectIndex);
    if (!object) return;
    // The cursor wraps after kParticleCount. living rises only when the overwritten slot was dead.
    Particle& particle = p.particles[size_t(p.cursor - 1)];
    p.cursor = p.cursor >= kParticleCount ? 1 : p.cursor + 1;
    particle.delayCounter.fill(1);
    particle.frame.fill(1);
    particle.objectIndex = p.objectIndex;
    particle.state = 1 + randomBelow(engine, p.stateCount);
    // Example: variation 20 gives a speed factor between -0.20 and 0.20 around 1.
    particle.variationFactor = (randomBelow(engine, 2 * p.variation + 1) - p.variation) / 100.0;
    // Direction in degrees is mirrored (360 minus it) and turned into radians.
    particle.angle = (360 - p.direction) * std::numbers::pi / 180.0;
    // A new particle is exempt from the first kCullDelay culling passes.
    particle.cullDelay = kCullDelay;
    if (!particle.alive) ++p.living;
    particle.alive = true;
    // The larger side of the object puts a left or top spawn fully off screen; right and bottom
    // use a fixed 50.
    const int size = std::max(object->width, object->height);
    const int w = engine.gameWidth, h = engine.gameHeight;
    switch (edge) {
        case Edge::right: particle.x = w + 50, particle.y = randomBelow(engine, h); break;
        case Edge::left: particle.x = -size, particle.y = randomBelow(engine, h); break;
        case Edge::bottom: particle.x = randomBelow(engine, w), particle.y = h + 50; break;
        case Edge::top: particle.x = randomBelow(engine, w), particle.y = -size; break;
    }
}

void spawnDue(Engine& engine) {
    ParticleState& p = engine.particles;
    if (!p.running) return;
    const double vx = p.windX, vy = p.windY;
    // Interval 3 spawns every third pass. Interval 0 spawns on every pass and tries twice. The
    // wind used here is last pass's, since it is updated afterward.
    if (++p.spawnCounter < p.spawnInterval) return;
    p.spawnCounter = 0;
    for (int n = p.spawnInterval == 0 ? 2 : 1; n > 0; --n) {
        Edge edge;
        if (pickEdge(engine, vx, vy, edge)) spawn(engine, edge);
    }
}

double towardWind(double value, double target) {
    // Example: value 1.0, target 1.5 gives 1.2; value 1.45 snaps to 1.5.
    if (std::abs(target - value) <= kWindChange) return target;
    return value < target ? value + kWindChange : value - kWindChange;
}

// The scroll this step will make, so that particles stay put in the room while it scrolls.
Point predictedScroll(const Engine& engine) {
    // No scroll is predicted without a valid room or while the screen state is "leer" or
    // "fadeout".
    if (!engine.rooms.valid(engine.currentRoom) || engine.screenState == "leer" || engine.screenState == "fadeout")
        return {};
    const Rroom& room = engine.rooms[engine.currentRoom];
    const int speed = engine.schedule.camera.scrollSpeed;
    // Each axis is limited to the scroll speed: target 100, scroll 90, speed 4 gives 4.
    return {std::clamp(room.scrollTargetX - room.scrollX, -speed, speed),
            std::clamp(room.scrollTargetY - room.scrollY, -speed, speed)};
}

bool outside(const Engine& engine, const Particle& particle) {
    const Robj* object = particleObject(engine, particle.objectIndex);
    const int w = object ? object->width : 0, h = object ? object->height : 0;
    // The margins differ: 255 beyond the right and bottom, 200 beyond the left and top, counting
    // the object's size.
    return particle.x > engine.gameWidth + 255 || particle.y > engine.gameHeight + 255 || particle.x + w < -200 ||
           particle.y + h < -200;
}

// Sign of the cross product: which side of the edge a-b the point lies on.
double side(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool inTriangle(const std::array<int, 8>& p, int a, int b, int c, double x, double y) {
    const double d1 = side(p[2 * a], p[2 * a + 1], p[2 * b], p[2 * b + 1], x, y);
    const double d2 = side(p[2 * b], p[2 * b + 1], p[2 * c], p[2 * c + 1], x, y);
    const double d3 = side(p[2 * c], p[2 * c + 1], p[2 * a], p[2 * a + 1], x, y);
    // A point on an edge gives a zero term and still counts as inside; only mixed signs put it
    // outside.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// A shape is filled as the quad of its four corners: triangles 1-2-3 and 1-3-4.
bool masked(const Rroom& room, double x, double y) {
    // Coordinates are room pixels, and anything outside the room is never masked. The points array
    // holds x,y pairs of corners 0 to 3.
    if (x < 0 || y < 0 || x >= room.width || y >= room.height) return false;
    for (const Rfxshape& shape : room.fxShapes)
        if (shape.active && shape.kind == kParticleMaskKind &&
            (inTriangle(shape.points, 0, 1, 2, x, y) || inTriangle(shape.points, 0, 2, 3, x, y)))
            return true;
    return false;
}

bool hasMask(const Rroom& room) {
    return std::any_of(room.fxShapes.begin(), room.fxShapes.end(),
                       [](const Rfxshape& s) { return s.active && s.kind == kParticleMaskKind; });
}

void moveParticles(Engine& engine) {
    ParticleState& p = engine.particles;
    const Point scroll = predictedScroll(engine);
    for (Particle& particle : p.particles) {
        if (!particle.alive) continue;
        const double factor = 1 + particle.variationFactor;
        // Subtracting the scroll keeps particles fixed in the room. Example: wind 2 with factor
        // 1.1 moves 2.2 pixels.
        particle.x += p.windX * factor - scroll.x;
        particle.y += p.windY * factor - scroll.y;
        // The rotation is rounded to whole degrees before conversion, and the angle is kept in [0,
        // 2π).
        particle.angle += double(roundHalfEven(p.rotation * factor)) * std::numbers::pi / 180.0;
        particle.angle = std::fmod(particle.angle, kTwoPi);
        if (particle.angle < 0) particle.angle += kTwoPi;
    }
}

// Particles far outside the screen die; `living` becomes the exact count again.
void cullParticles(Engine& engine) {
    ParticleState& p = engine.particles;
    // Counted again from zero, since spawns and masking change it step by step.
    p.living = 0;
    for (Particle& particle : p.particles) {
        if (!particle.alive) continue;
        if (particle.cullDelay > 0)
            --particle.cullDelay;
        else if (outside(engine, particle))
            particle.alive = false;
        p.living += particle.alive ? 1 : 0;
    }
}

void maskParticles(Engine& engine) {
    if (!engine.rooms.valid(engine.currentRoom) || !hasMask(engine.rooms[engine.currentRoom])) return;
    ParticleState& p = engine.particles;
    const Rroom& room = engine.rooms[engine.currentRoom];
    for (Particle& particle : p.particles) {
        if (!particle.alive) continue;
        const Robj* object = particleObject(engine, particle.objectIndex);
        // The object's centre on screen plus the room scroll gives room coordinates for the mask
        // test.
        const double cx = particle.x + (object ? object->width / 2.0 : 0) + room.scrollX;
        const double cy = particle.y + (object ? object->height / 2.0 : 0) + room.scrollY;
        if (masked(room, cx, cy)) {
            particle.alive = false;
            --p.living;
        }
    }
}

void particlePass(Engine& engine) {
    ParticleState& p = engine.particles;
    spawnDue(engine);
    p.windX = towardWind(p.windX, p.windTargetX);
    p.windY = towardWind(p.windY, p.windTargetY);
    // Spawning above has already raised living, so new particles still move on this pass.
    if (p.living <= 0) return;
    moveParticles(engine);
    cullParticles(engine);
    maskParticles(engine);
}

}  // namespace

void advanceParticles(Engine& engine) {
    particlePass(engine);
    // Example: prewarm 100 makes 101 passes in this call, and prewarm ends at 0.
    while (engine.particles.prewarm > 0) {
        particlePass(engine);
        --engine.particles.prewarm;
    }
}

void advanceParticleFrames(Engine& engine) {
    if (engine.particles.living <= 0) return;
    Array1<uint8_t, 1> noQueue{};
    for (Particle& particle : engine.particles.particles) {
        if (!particle.alive) continue;
        const Robj* object = particleObject(engine, particle.objectIndex);
        // Particles with no object or a state outside 1..kParticleStates keep their frames; the
        // others advance with their object's delay and frame count for that state, with an empty
        // queue.
        if (!object || particle.state < 1 || particle.state > kParticleStates) continue;
        advanceFrames(particle.state, particle.delayCounter, particle.frame, object->delay[particle.state],
                      object->frameCount[particle.state], StateQueue<1>{noQueue, 0});
    }
}

}  // namespace tessaly
