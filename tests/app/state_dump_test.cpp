/*
 * Builds an Engine by hand and checks the JSON that stateToJson makes from it, and the error
 * writeStateDump returns for a path it cannot write. Rooms, items and inventory slots are numbered
 * from 1 in the engine but appear in the JSON by name or at zero-based positions. Number entries
 * flagged as strings go under "strings", texts come out re-encoded as UTF-8, and a room index
 * outside the table gives an empty name.
 */
#include "app/state_dump.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// currentRoom 1 names hall, the first room added. heldItem 1 names key, the first item. Inventory
// slot 1 appears at inventories[0] and global slot 2 at globalInventories[1], a list of five. The
// tint was never set and comes out as 255, 255, 255.
TEST(StateDump, WorldAsJsonWithUtf8TextsAndTheEnginesOwnValues) {
    Engine engine;
    engine.sim.stepCount = 12;
    engine.screenState = "voll";
    engine.script.loop2Wait = 5;
    engine.script.currentAction = "use";
    Rroom hall;
    hall.name = "hall";
    hall.scrollX = 40;
    hall.scrollY = 50;
    hall.scrollTargetX = 60;
    hall.scrollTargetY = 70;
    hall.light = {10, 20, 30};
    Rroomobj door;
    door.name = "door";
    door.state = 2;
    door.x = 100.5f;
    hall.objects.push_back(door);
    engine.rooms.add(hall);
    // A room with an empty name is a free slot and is left out of "rooms".
    engine.rooms.add(Rroom{});  // a free slot is not listed
    engine.currentRoom = 1;
    Rroomchar hero;
    hero.name = "hero";
    hero.roomName = "hall";
    hero.x = 110;
    hero.speechText = "Caf\xE9 \xA6";
    hero.speechTicks = 1;  // shown while its countdown is at least 1
    hero.inventoryItems[1] = {"key"};
    hero.inventoryCounts[1] = {3};
    engine.characters.add(hero);
    engine.focusChar = "hero";
    RItem key;
    key.name = "key";
    key.state = 4;
    engine.items.add(key);
    // An entry whose second field is false goes under "numbers" with its value and float. The true
    // entry below lands under "strings" with its text, and not under "numbers".
    engine.numbers.add({"coins", false, "", 7, 7.5});
    engine.numbers.add({"name", true,
                        "B\xF6"
                        "b",
                        0, 0});
    engine.numbers.add({"coins", false, "", 99, 0});  // a later slot of the same name is not the variable
    engine.booleans.add({"lamp", true});
    engine.inventoryItems[2] = {"coin"};
    engine.cutmode.active = true;
    engine.cutmode.name = "intro";

    engine.schedule.interaction.hoverTarget = "ite1";
    engine.script.actionText = "Use key";
    engine.pointer.heldItem = 1;

    nlohmann::json j = stateToJson(engine);
    EXPECT_EQ(j["step"], 12);
    EXPECT_EQ(j["screenState"], "voll");
    EXPECT_EQ(j["currentRoom"], "hall");
    EXPECT_EQ(j["focusChar"], "hero");
    ASSERT_EQ(j["characters"].size(), 1u);
    EXPECT_EQ(j["characters"][0]["speech"], "Caf\xC3\xA9 \xC2\xA6");
    EXPECT_EQ(j["characters"][0]["room"], "hall");
    EXPECT_EQ(j["characters"][0]["x"], 110.0);
    EXPECT_EQ(j["characters"][0]["inventories"][0], nlohmann::json::array({"key"}));
    EXPECT_EQ(j["characters"][0]["inventoryCounts"][0], nlohmann::json::array({3}));
    EXPECT_EQ(j["characters"][0]["tint"], nlohmann::json::array({255, 255, 255}));
    ASSERT_EQ(j["rooms"].size(), 1u);
    EXPECT_EQ(j["rooms"]["hall"]["scrollX"], 40);
    EXPECT_EQ(j["rooms"]["hall"]["scrollY"], 50);
    EXPECT_EQ(j["rooms"]["hall"]["scrollTargetX"], 60);
    EXPECT_EQ(j["rooms"]["hall"]["scrollTargetY"], 70);
    EXPECT_EQ(j["rooms"]["hall"]["light"], nlohmann::json::array({10, 20, 30}));
    EXPECT_EQ(j["rooms"]["hall"]["objects"][0]["name"], "door");
    EXPECT_EQ(j["rooms"]["hall"]["objects"][0]["state"], 2);
    EXPECT_EQ(j["rooms"]["hall"]["objects"][0]["x"], 100.5);
    EXPECT_EQ(j["items"]["key"]["state"], 4);
    EXPECT_EQ(j["numbers"]["coins"]["value"], 7);
    EXPECT_EQ(j["numbers"]["coins"]["float"], 7.5);
    EXPECT_EQ(j["strings"]["name"],
              "B\xC3\xB6"
              "b");
    EXPECT_FALSE(j["numbers"].contains("name"));
    EXPECT_EQ(j["booleans"]["lamp"], true);
    EXPECT_EQ(j["globalInventories"][1], nlohmann::json::array({"coin"}));
    EXPECT_EQ(j["globalInventories"].size(), 5u);
    EXPECT_EQ(j["cutscene"]["active"], true);
    EXPECT_EQ(j["cutscene"]["name"], "intro");
    EXPECT_EQ(j["fadeLevel"], 0);
    EXPECT_EQ(j["waits"]["loop2"], 5);
    EXPECT_EQ(j["currentAction"], "use");
    EXPECT_EQ(j["hoverTarget"], "ite1");
    EXPECT_EQ(j["actionText"], "Use key");
    EXPECT_EQ(j["itemInHand"], "key");
}

// Subroom, coin, overlay room, cursor and language, first at their defaults and then set.
TEST(StateDump, OverlayRoomsCursorAndLanguage) {
    Engine engine;
    for (const char* name : {"hall", "bag", "coin", "bar"}) {
        Rroom room;
        room.name = name;
        engine.rooms.add(room);
    }
    nlohmann::json j = stateToJson(engine);
    EXPECT_EQ(j["subRoom"], "");
    EXPECT_EQ(j["coinOpen"], false);
    EXPECT_EQ(j["overlayRoom"], "");
    EXPECT_EQ(j["cursor"], 1);
    EXPECT_EQ(j["language"], 0);

    // Room indexes 2 and 4 name bag and bar, the second and fourth rooms added. For the coin room
    // only its open flag is given.
    engine.schedule.subRoom.room = 2;
    engine.schedule.subRoom.open = true;
    engine.schedule.coin.room = 3;
    engine.schedule.coin.open = true;
    engine.overlayRoom = 4;
    engine.mouse.currentCursor = 3;
    engine.script.currentLanguage = 2;
    j = stateToJson(engine);
    EXPECT_EQ(j["subRoom"], "bag");
    EXPECT_EQ(j["coinOpen"], true);
    EXPECT_EQ(j["overlayRoom"], "bar");
    EXPECT_EQ(j["cursor"], 3);
    EXPECT_EQ(j["language"], 2);
}

// An index past the room table, as between rooms, is given as an empty name rather than failing.
TEST(StateDump, RoomOutsideTheTableHasNoName) {
    Engine engine;
    engine.currentRoom = 1000;  // the screen is empty between rooms
    EXPECT_EQ(stateToJson(engine)["currentRoom"], "");
}

TEST(StateDump, UnwritableFileIsAnErrorNamingIt) {
    Engine engine;
    // The returned error must name the path, so the user can see which file failed.
    auto error = writeStateDump(engine, "/nonexistent-folder/state.json");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("/nonexistent-folder/state.json"), std::string::npos);
}

}  // namespace
}  // namespace tessaly
