// The particle field: setup, spawning at the upwind edge, wind, culling, masks and the
// pre-warm passes.
#include <gtest/gtest.h>

#include <numbers>

#include "schedule/schedule_fixture.h"

namespace tessaly::test {
namespace {

// Adds the room hall, shows it, and adds an 8 × 6 object snow with one image in frame 1 of each of
// states 1 to 3.
class ParticlesTest : public ::testing::Test {
protected:
    Scenario s;
    int hall = 0;

    void SetUp() override {
        hall = s.addRoom("hall");
        s.show(hall);
        Robj snow;
        snow.name = "snow";
        snow.width = 8;
        snow.height = 6;
        for (int state = 1; state <= 3; ++state) snow.frames[state].edit(1).image = "flake" + std::to_string(state);
        s.engine.objects.add(std::move(snow));
    }

    ParticleState& particles() { return s.engine.particles; }
    int alive() const {
        int n = 0;
        for (const Particle& p : s.engine.particles.particles) n += p.alive;
        return n;
    }
    // Pointers into the particle storage, valid only until the field next changes.
    std::vector<const Particle*> living() const {
        std::vector<const Particle*> out;
        for (const Particle& p : s.engine.particles.particles)
            if (p.alive) out.push_back(&p);
        return out;
    }
};

TEST_F(ParticlesTest, SpawnRateFollowsTheAmount) {
    struct Case {
        int amount, steps, spawned;
    };
    // From 1 to 150, a spawn comes every 151 − amount steps (150 → every step, 1 → after 150
    // steps); 151 gives two a step.
    for (Case c : {Case{151, 1, 2}, {151, 5, 10}, {150, 5, 5}, {1, 149, 0}, {1, 150, 1}}) {
        // Clears the field and resets the setup before each case.
        s.run("stopparticles (fast)");
        s.engine.particles.speed = -1;
        s.run("setparticles (snow; 1; " + std::to_string(c.amount) + "; 0; 0; 0)");
        s.run("startparticles ()");
        s.steps(c.steps);
        EXPECT_EQ(alive(), c.spawned) << "amount " << c.amount << " after " << c.steps << " steps";
    }
}

TEST_F(ParticlesTest, SetupCountsStatesAndSetsTheWind) {
    s.run("setparticles (snow; 3; 151; 0; 2; 20)");
    EXPECT_EQ(particles().stateCount, 3);
    // An amount of 151 gives a spawn interval of 0.
    EXPECT_EQ(particles().spawnInterval, 0);
    EXPECT_DOUBLE_EQ(particles().windTargetX, 0.0);
    // Direction 0 points the wind straight down.
    EXPECT_DOUBLE_EQ(particles().windTargetY, 3.0);
    EXPECT_DOUBLE_EQ(particles().windY, 3.0);  // the first setup starts at the target
    s.run("setparticles (snow; 3; 151; 90; 2; 20)");
    EXPECT_DOUBLE_EQ(particles().windTargetY, 0.0);
    // A later setup sets only the target; the wind itself turns 0.2 a step toward it.
    EXPECT_DOUBLE_EQ(particles().windY, 3.0);  // later ones turn gradually
    s.step();
    EXPECT_NEAR(particles().windY, 2.8, 1e-9);
    EXPECT_NEAR(particles().windX, 0.2, 1e-9);
}

// A particle enters at the edge the wind comes from, turned against the direction
// (direction 90 starts at 270 degrees).
TEST_F(ParticlesTest, ParticlesEnterAtTheEdgeTheWindComesFrom) {
    struct Case {
        int direction;
        bool (*atEdge)(const Particle&);
        double angleDegrees;
    };
    // The first particle spawns just beyond the edge the wind comes from and has moved once at
    // speed 4 by the check: −8 + 4 at the top or left, 640 + 50 − 4 at the right.
    const Case cases[] = {
        {0, [](const Particle& p) { return p.y == -8 + 4 * 1.0 && p.x >= 0 && p.x < 640; }, 0},  // top, moved once
        {90, [](const Particle& p) { return p.x == -8 + 4 * 1.0 && p.y >= 0 && p.y < 480; }, 270},  // left
        {270, [](const Particle& p) { return p.x == 640 + 50 - 4 && p.y >= 0 && p.y < 480; }, 90},  // right
    };
    for (const Case& c : cases) {
        s.run("stopparticles (fast)");
        s.engine.particles.speed = -1;
        s.run("setparticles (snow; 4; 150; " + std::to_string(c.direction) + "; 0; 0)");
        s.run("startparticles");
        s.step();
        const auto field = living();
        ASSERT_EQ(field.size(), 1u) << c.direction;
        EXPECT_TRUE(c.atEdge(*field[0])) << "direction " << c.direction << ": " << field[0]->x << ", " << field[0]->y;
        // The angle is kept in radians.
        EXPECT_NEAR(field[0]->angle * 180 / std::numbers::pi, c.angleDegrees, 1e-9) << "direction " << c.direction;
    }
}

TEST_F(ParticlesTest, ParticlesDieBeyondTheScreenEdgeAndInMasks) {
    s.run("setparticles (snow; 5; 150; 0; 0; 0)");
    s.run("startparticles");
    s.step();
    s.run("stopparticles");
    // From y = -8 at 5 pixels a step, beyond 480 + 255 after 149 steps.
    s.steps(146);
    EXPECT_EQ(alive(), 1);
    s.steps(2);
    EXPECT_EQ(alive(), 0);

    // A barrier across the middle of the room catches them.
    Rfxshape& barrier = s.engine.rooms[hall].fxShapes[1];
    barrier.active = true;
    barrier.kind = 2;
    barrier.points = {0, 200, 1280, 200, 1280, 260, 0, 260};
    s.run("startparticles");
    s.step();
    s.run("stopparticles");
    s.steps(39);  // centre at -8 + 3 + 5 x 40 = 195: above the barrier
    EXPECT_EQ(alive(), 1);
    s.step();  // centre at 200
    EXPECT_EQ(alive(), 0);
}

TEST_F(ParticlesTest, FastStartPrewarmsWith500Passes) {
    s.run("setparticles (snow; 1; 1; 0; 0; 0)");
    // Starting fast runs the pre-warm passes before the first shown step, and the counter is 0
    // afterwards.
    s.run("startparticles (fast)");
    s.step();
    EXPECT_EQ(particles().prewarm, 0);
    // 501 passes at one particle every 150: three, spread down the screen.
    const auto field = living();
    ASSERT_EQ(field.size(), 3u);
    // Spawned at pass 150 and moved once in each pass up to 501: 352 moves at speed 1.
    EXPECT_DOUBLE_EQ(field[0]->y, -8 + 352.0);  // spawned in pass 150 of 501
    s.run("stopparticles (fast)");
    // Stopping fast removes every particle at once.
    EXPECT_EQ(alive(), 0);
}

TEST_F(ParticlesTest, StartWithoutSetupAndUnknownObjectsDoNothing) {
    s.run("startparticles ()");
    EXPECT_FALSE(particles().running);
    s.run("setparticles (snow; 3; 151; 0; 2; 20)");
    s.run("startparticles ()");
    EXPECT_TRUE(particles().running);
    // An unknown object stops the field and leaves speed at −1, so a later start does nothing.
    s.run("setparticles (nosuchobject; 4)");
    EXPECT_FALSE(particles().running);
    EXPECT_EQ(particles().speed, -1);
    s.run("startparticles ()");
    EXPECT_FALSE(particles().running);
}

TEST_F(ParticlesTest, ParticleViewTakesWordsOrOneDigit) {
    // The words map to levels, a single digit is taken as it is, and 12 gives 3, the same level as
    // behindmiddle.
    for (auto [argument, view] : {std::pair{"behindmiddle", 3}, {"12", 3}, {"back", 4}, {"2", 2}, {"front", 1}}) {
        s.run(std::string("particleview (") + argument + ")");
        EXPECT_EQ(particles().view, view) << argument;
    }
}

TEST_F(ParticlesTest, FramesAnimateByTheObjectsTiming) {
    Robj& snow = s.engine.objects[1];
    // Each state has 3 frames shown for 2 steps each, so the particle's frame moves from 1 to 2
    // after two steps.
    snow.delay[1] = snow.delay[2] = snow.delay[3] = 2;
    snow.frameCount[1] = snow.frameCount[2] = snow.frameCount[3] = 3;
    s.run("setparticles (snow; 1; 150; 0; 0; 0)");
    s.run("startparticles");
    s.step();
    ASSERT_EQ(alive(), 1);
    const Particle& p = *living()[0];
    EXPECT_EQ(p.frame[p.state], 1);
    s.steps(2);
    EXPECT_EQ(p.frame[p.state], 2);
}

}  // namespace
}  // namespace tessaly::test
