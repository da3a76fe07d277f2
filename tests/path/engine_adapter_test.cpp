// Pathfinding on the engine's tables: which other characters count as obstacles, and
// their cells in coarse and fine rooms.
#include <gtest/gtest.h>

#include "path_test_support.h"
#include "world/engine.h"

namespace tessaly::pathtest {
namespace {

// The other character stands on row 4 between start and goal, so a solid one lies on the straight
// line and forces a detour.
constexpr Point kStart{2, 4};
constexpr Point kGoal{13, 4};
constexpr Point kOther{6, 4};

// One case per row of kPlacements: legs are the waypoints in walking order, firstMove the first
// step stepToward returns.
struct Placement {
    const char* name;
    const char* otherDefinition;  // "guard" is solid, "ghost" is not
    const char* otherRoom;
    bool fine;
    std::vector<Point> legs;
    Point firstMove;
};

// Opens cells x 1..14, y 1..7 and leaves the rest of the walkmap blocked, so the goal at x 13 lies
// inside.
void addRoom(Engine& e, const char* name, bool fine) {
    Rroom room;
    room.name = name;
    room.fineWalkmap = fine;
    for (int y = 1; y <= 7; ++y)
        for (int x = 1; x <= 14; ++x) room.walkmap.setBlocked(x, y, false);
    e.rooms.add(std::move(room));
}

// Turns a cell into the pixel centre of that cell: at cell size 20, kOther's x is (6 - 1) * 20 +
// 10 = 110; at fine size 10 it is 55.
int addCharacter(Engine& e, const char* name, const char* definition, const char* room, Point cell, double cellSize) {
    Rroomchar c;
    c.name = name;
    c.characterName = definition;
    c.characterIndex = e.characterDefs.find(definition);
    c.roomName = room;
    c.x = static_cast<float>((cell.x - 1) * cellSize + cellSize / 2);
    c.y = static_cast<float>((cell.y - 1) * cellSize + cellSize / 2);
    return e.characters.add(std::move(c));
}

class EnginePlacement : public testing::TestWithParam<Placement> {};

TEST_P(EnginePlacement, PlansRoundSolidCharactersOfTheSameRoomOnly) {
    const Placement& p = GetParam();
    Engine e;
    e.gameWidth = 640;
    e.cellSize = 20;
    e.fineCellSize = 10.0;
    addRoom(e, "hall", p.fine);
    addRoom(e, "cellar", p.fine);
    Rcharacter guard;
    guard.name = "guard";
    e.characterDefs.add(std::move(guard));
    Rcharacter ghost;
    ghost.name = "ghost";
    ghost.notSolid = true;
    e.characterDefs.add(std::move(ghost));
    // Characters are placed with the room's own cell size so they land on the same cell numbers in
    // coarse and fine rooms.
    const double cell = p.fine ? e.fineCellSize : e.cellSize;
    const int hero = addCharacter(e, "hero", "guard", "hall", kStart, cell);
    addCharacter(e, "other", p.otherDefinition, p.otherRoom, kOther, cell);
    e.characters.add(Rroomchar{});  // a free slot is nobody

    auto scratch = newScratch();
    Rroomchar& walker = e.characters[hero];
    walker.goalX = kGoal.x;
    walker.goalY = kGoal.y;
    planPath(e, *scratch, hero, kStart);
    EXPECT_EQ(legs(walker), p.legs);
    EXPECT_EQ(stepToward(e, *scratch, hero, kStart), p.firstMove);
}

// A solid other in the same room gives a detour below it, through (9, 6) when fine since it blocks
// a wider block, else (8, 5); passable or elsewhere the walk stays straight.
const Placement kPlacements[] = {
    {"SolidCoarse", "guard", "hall", false, {{8, 5}, {13, 4}}, {2, 1}},
    {"SolidFine", "guard", "hall", true, {{9, 6}, {13, 4}}, {1, 1}},
    {"Passable", "ghost", "hall", false, {{13, 4}}, {1, 0}},
    {"OtherRoom", "guard", "cellar", true, {{13, 4}}, {1, 0}},
    {"UnknownDefinitionIsSolid", "nobody", "hall", false, {{8, 5}, {13, 4}}, {2, 1}},
};

INSTANTIATE_TEST_SUITE_P(Others, EnginePlacement, testing::ValuesIn(kPlacements),
                         [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

// A room name that matches no room gives no move and leaves the plan unset.
TEST(EnginePathfinding, CharacterWithoutRoomNeverMoves) {
    Engine e;
    e.cellSize = 20;
    Rroomchar lost;
    lost.name = "lost";
    lost.roomName = "nowhere";
    lost.goalX = 5;
    lost.goalY = 5;
    const int index = e.characters.add(std::move(lost));
    auto scratch = newScratch();
    EXPECT_EQ(stepToward(e, *scratch, index, {1, 1}), (Point{0, 0}));
    EXPECT_EQ(e.characters[index].plannedGoalX, -1);
    EXPECT_EQ(stepToward(e, *scratch, 99, {1, 1}), (Point{0, 0}));  // no such slot
}

}  // namespace
}  // namespace tessaly::pathtest
