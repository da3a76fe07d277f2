/*
 * Defines two constant tables that describe what each script command and each condition accepts:
 * the name, the minimum and maximum field counts, one kind character per field, and the field text
 * and example line for the guide. It serves them as spans in table order and looks rows up by
 * exact name. fieldKind turns a 1-based field number into its FieldKind, and the last kind
 * character stands for every field after it. A static_assert checks every row at compile time, so
 * a malformed row stops the build.
 */
#include "script/command_signatures.h"

#include <algorithm>

namespace tessaly {

namespace {

// Upper bound that validSignatures puts on maxFields. The largest value in either table is group's
// 21: the group name plus up to 20 objects.
constexpr int kMany = 99;

// Ordered as the dispatch table lists its families.
constexpr CommandSignature kCommands[] = {
    // Control flow.
    {"wait", 1, 1, ".", "seconds", "wait (1.5)"},
    {"moviewait", 1, 1, ".", "seconds", "moviewait (3)"},
    {"timer", 1, 1, ".", "seconds", "timer (2) speech (self; Later!)"},
    {"break", 0, 0, ".", "", "break ()"},
    {"function", 1, 2, "s.", "script; count (1, a number, * or loop2)", "function (blink; *)"},
    {"stopfunction", 1, 1, "s", "script", "stopfunction (blink)"},
    {"cutscene", 1, 2, "s.", "script; donthide", "cutscene (intro)"},
    {"minicut", 0, 1, ".", "donthide", "minicut ()"},
    {"stopskip", 0, 0, ".", "", "stopskip ()"},
    // Characters.
    {"walkto", 3, 5, "c....", "character; cell x; cell y; facing; dontwait", "walkto (self; 12; 20; 1)"},
    {"runto", 3, 5, "c....", "character; cell x; cell y; facing; dontwait", "runto (self; 12; 20)"},
    {"stepto", 2, 2, "c.", "character; right, left, down or up", "stepto (self; left)"},
    {"beamto", 4, 5, "cr...", "character; room; cell x; cell y; facing", "beamto (self; hall; 10; 20; 1)"},
    {"lookto", 2, 2, "c.", "character; other character or facing 1..4", "lookto (self; 3)"},
    {"follow", 2, 3, "cc.", "character; leader; dontwait", "follow (dog; self)"},
    {"runspeed", 1, 1, ".", "percent (50..300)", "runspeed (150)"},
    {"setfocus", 1, 1, "c", "character, none or last", "setfocus (anna)"},
    {"switchchar", 2, 2, "cc", "character; other", "switchchar (anna; bob)"},
    {"exchange", 2, 2, "cc", "character; other", "exchange (anna; bob)"},
    {"linkchar", 2, 2, "co", "character; room object", "linkchar (self; boat)"},
    {"unlinkchar", 1, 1, "c", "character", "unlinkchar (self)"},
    {"charzoom", 2, 3, "c..", "character; percent; fade", "charzoom (self; 80; fade)"},
    {"stopzooming", 1, 2, "c.", "character; false", "stopzooming (self)"},
    {"setcharlight", 4, 5, "c....", "character; red; green; blue; fade", "setcharlight (self; 255; 200; 200; fade)"},
    {"setchar", 2, 12, "c.", "character; animation; up to 10 more", "setchar (self; 15; 1)"},
    {"pickup", 1, 1, "c", "character", "pickup (self)"},
    {"loadchar", 1, 1, "c", "character", "loadchar (bob)"},
    {"setwalksound", 2, 2, "cS", "character; sound", "setwalksound (self; steps)"},
    // Objects, items and inventories.
    {"setobj", 2, 12, "g.", "object or group; state; up to 10 more", "setobj (door; 2)"},
    {"instobj", 2, 12, "o.", "object; state; up to 10 more", "instobj (lamp; 2; 3; 1)"},
    {"moveobj", 3, 5, "g....", "object or group; x; y; speed; wait", "moveobj (cloud; 400; 20; 5)"},
    {"group", 1, 21, ".o", "group; up to 20 objects", "group (boat; hull; sail)"},
    {"setobjlight", 4, 5, "g....", "object or group; red; green; blue; fade", "setobjlight (lamp; 90; 90; 90)"},
    {"setitem", 2, 12, "i.", "item or givelink; state; up to 10 more", "setitem (key; 2)"},
    {"additem", 2, 3, "ci.", "character, off or none; item; page 1..5", "additem (self; key)"},
    {"delitem", 2, 3, "ci.", "character, off or none; item; page 1..5", "delitem (self; key)"},
    {"inv_up", 1, 1, ".", "rows", "inv_up (1)"},
    {"inv_down", 1, 1, ".", "rows", "inv_down (1)"},
    {"showinv", 1, 1, ".", "page 1..5", "showinv (2)"},
    // Rooms, camera and interface rooms.
    {"loadroom", 1, 2, "r.", "room; screen change", "loadroom (cellar; fade)"},
    {"unloadroom", 0, 0, ".", "", "unloadroom ()"},
    {"setscreenchange", 1, 1, ".", "screen change", "setscreenchange (1)"},
    {"setpos", 3, 5, "r....", "room; x; y; true (glide); up, down, left or right", "setpos (hall; 320; 0; true)"},
    {"scrollspeed", 1, 1, ".", "speed", "scrollspeed (10)"},
    {"setlight", 4, 5, "r....", "room or self; red; green; blue; fade", "setlight (self; 120; 120; 160; fade)"},
    {"setwalkmap", 4, 4, "r...", "room; cell x; cell y; true (walkable) or false", "setwalkmap (hall; 10; 20; false)"},
    {"set_rect_walkmap", 6, 6, "r.....", "room; x1; y1; x2; y2; true or false", "set_rect_walkmap (hall; 1; 1; 5; 5; false)"},
    {"subroom", 1, 2, "r.", "room; fade time in ms", "subroom (map; 300)"},
    {"return", 0, 0, ".", "", "return ()"},
    {"realreturn", 0, 0, ".", "", "realreturn ()"},
    {"coinsub", 1, 2, "r.", "room; fade time in ms", "coinsub (coin; 200)"},
    {"coinreturn", 0, 0, ".", "", "coinreturn ()"},
    {"realcoinreturn", 0, 0, ".", "", "realcoinreturn ()"},
    {"popupcoin", 0, 0, ".", "", "popupcoin ()"},
    {"jiggle", 1, 2, ".", "seconds; strength", "jiggle (1; 10)"},
    // Variables.
    {"setnum", 2, 2, "w.", "variable; value", "setnum (coins; +1)"},
    {"randomnum", 2, 2, "w.", "variable; maximum", "randomnum (dice; 6)"},
    {"sqrt", 1, 1, "n", "variable", "sqrt (distance)"},
    {"setstring", 2, 2, "w.", "variable; text", "setstring (name; Anna)"},
    {"setbool", 2, 2, "B.", "boolean; true or false", "setbool (dooropen; true)"},
    {"savestring", 1, 1, "n", "variable", "savestring (name)"},
    {"loadstring", 1, 1, "w", "variable", "loadstring (name)"},
    {"savenum", 1, 1, "n", "variable", "savenum (coins)"},
    {"loadnum", 1, 1, "w", "variable", "loadnum (coins)"},
    // Text, speech, languages and text scenes.
    {"speech", 2, 4, "c...", "character; text; voice or dontwait; dontwait", "speech (self; Hello!)"},
    {"offspeech", 3, 5, ".....", "cell x; cell y; text; voice or dontwait; dontwait", "offspeech (16; 4; Who is there?)"},
    {"setfont", 1, 2, "fc", "font number; character", "setfont (2; self)"},
    {"textspeed", 1, 1, ".", "fast, slow or normal", "textspeed (fast)"},
    {"textenabled", 1, 1, ".", "true or false", "textenabled (true)"},
    {"showinfo", 1, 2, "..", "text; true (at the cursor)", "showinfo (A dusty shelf; true)"},
    {"infotextcolor", 3, 3, "...", "red; green; blue", "infotextcolor (255; 255; 0)"},
    {"offtextcolor", 3, 3, "...", "red; green; blue", "offtextcolor (200; 200; 255)"},
    {"setlanguage", 1, 1, ".", "language or origin", "setlanguage (deutsch)"},
    {"textout", 2, 8, "........", "slot; text; x; y; font; red; green; blue", "textout (1; Score: [coins]; 10; 10)"},
    {"textalign", 2, 2, "..", "slot; left, center or right", "textalign (1; center)"},
    {"bindtext", 2, 2, "..", "slot; room, menu, any or taskbar", "bindtext (1; hall)"},
    {"texthide", 1, 1, ".", "slot", "texthide (1)"},
    {"hidealltext", 0, 0, ".", "", "hidealltext ()"},
    {"showalltext", 0, 0, ".", "", "showalltext ()"},
    {"movetext", 3, 5, ".....", "slot; x; y; speed; wait", "movetext (1; 100; 50; 3)"},
    {"entertext", 1, 8, "w.......", "variable; x; y; font; max length; red; green; blue", "entertext (name; 200; 200)"},
    {"textscene", 1, 4, "s...", "text scene; x; y; width", "textscene (talk)"},
    {"textscenestyle", 1, 1, ".", "useitem or usetext", "textscenestyle (usetext)"},
    {"activate", 3, 3, "s..", "text scene or self; level; row", "activate (self; 1; 3)"},
    {"deactivate", 3, 3, "s..", "text scene or self; level; row", "deactivate (self; 1; 2)"},
    {"gotolevel", 1, 1, ".", "level", "gotolevel (2)"},
    {"endscene", 0, 0, ".", "", "endscene ()"},
    // Saved games.
    {"savegame", 1, 1, ".", "slot", "savegame (1)"},
    {"loadgame", 1, 1, ".", "slot", "loadgame (1)"},
    {"restart", 0, 0, ".", "", "restart ()"},
    // Screen effects and particles.
    {"starteffect", 1, 12, ".", "effect; its parameters", "starteffect (fog; 40; fade)"},
    {"stopeffect", 1, 2, "..", "effect or all; lightning slot", "stopeffect (fog)"},
    {"enablefxshape", 1, 1, ".", "true or false", "enablefxshape (true)"},
    {"settransparency", 1, 1, ".", "percent", "settransparency (30)"},
    {"particleview", 1, 1, ".", "front, behindfront, behindmiddle, back or 1..4", "particleview (front)"},
    {"startparticles", 0, 1, ".", "fast", "startparticles (fast)"},
    {"stopparticles", 0, 1, ".", "fast", "stopparticles ()"},
    {"setparticles", 6, 6, "......", "object; speed; amount; direction; rotation; variation",
     "setparticles (snowflake; 3; 200; 180; 2; 20)"},
    // Sound, music and video.
    {"playsound", 1, 2, "S.", "sound; volume", "playsound (door; 80)"},
    {"stopsound", 0, 1, ".", "", "stopsound ()"},
    {"loopsound", 1, 2, "S.", "sound; volume", "loopsound (rain; 50)"},
    {"loopstop", 1, 1, "S", "sound", "loopstop (rain)"},
    {"playmusic", 1, 3, "M..", "music; start order or true; true", "playmusic (theme)"},
    {"stopmusic", 0, 0, ".", "", "stopmusic ()"},
    {"musicvolume", 1, 1, ".", "0..100", "musicvolume (70)"},
    {"speechvolume", 1, 1, ".", "0..100", "speechvolume (90)"},
    {"fadespeed", 1, 1, ".", "milliseconds followed by ms", "fadespeed (2000ms)"},
    {"seteax", 1, 1, ".", "environment, none or off", "seteax (cave)"},
    {"playavi", 1, 6, "V.....", "video; true (skippable); x; y; width; height", "playavi (intro; true)"},
    {"playvideo", 1, 6, "V.....", "video; true (skippable); x; y; width; height", "playvideo (intro)"},
    {"stopavi", 0, 0, ".", "", "stopavi ()"},
    {"stopvideo", 0, 0, ".", "", "stopvideo ()"},
    {"playswf", 1, 5, ".....", "movie; x; y; width; height", "playswf (logo; 0; 0; 640; 480)"},
    {"stopswf", 0, 0, ".", "", "stopswf ()"},
    {"test", 0, 0, ".", "", "test ()"},
    // Interaction and game control.
    {"simclick", 1, 1, "o", "room object", "simclick (door)"},
    {"charsimclick", 1, 1, "c", "character", "charsimclick (bob)"},
    {"itemsimclick", 1, 1, "i", "item", "itemsimclick (key)"},
    {"command", 1, 1, "a", "action", "command (look)"},
    {"instmouse", 1, 1, ".", "cursor 1..8", "instmouse (2)"},
    {"link", 1, 1, "i", "item", "link (key)"},
    {"givelink", 0, 0, ".", "", "givelink ()"},
    {"enablemenu", 1, 1, ".", "true or false", "enablemenu (false)"},
    {"enablemouse", 1, 1, ".", "true or false", "enablemouse (true)"},
    {"showmouse", 1, 1, ".", "true or false", "showmouse (true)"},
    {"taskbar", 1, 1, ".", "true or false", "taskbar (true)"},
    {"quit", 0, 0, ".", "", "quit ()"},
    {"turnitoff", 0, 0, ".", "", "turnitoff ()"},
};

// Conditions use the same row layout as commands. They are searched only through
// findConditionSignature, so their names never clash with command names. Kinds separate reading
// from writing: if_bool reads a boolean with 'b', while setbool writes one with 'B'.
constexpr CommandSignature kConditions[] = {
    {"if_room", 1, 1, "r", "room", "if_room (hall)"},
    {"if_ischar", 1, 1, "c", "character", "if_ischar (anna)"},
    {"if_mousewheel", 1, 1, ".", "down or up", "if_mousewheel (up)"},
    {"if_keypressed", 1, 1, "k", "key", "if_keypressed (space)"},
    {"if_keydown", 1, 1, "k", "key", "if_keydown (f1)"},
    {"if_hasitem", 2, 2, "ci", "character, off or none; item", "if_hasitem (self; key)"},
    {"if_xobj", 2, 2, "o.", "room object; value, <value or >value", "if_xobj (cloud; >300)"},
    {"if_yobj", 2, 2, "o.", "room object; value, <value or >value", "if_yobj (cloud; <100)"},
    {"if_obj", 2, 2, "o.", "room object; state, <state or >state", "if_obj (door; 2)"},
    {"if_item", 2, 2, "i.", "item; state, <state or >state", "if_item (key; 1)"},
    {"if_num", 2, 2, "n.", "variable; value, <value or >value", "if_num (coins; >5)"},
    {"if_string", 2, 2, "n.", "variable; text", "if_string (name; anna)"},
    {"if_bool", 2, 2, "b.", "boolean; true or false", "if_bool (dooropen; true)"},
    {"if_charin", 2, 2, "cr", "character; room", "if_charin (bob; hall)"},
    {"if_focus", 1, 1, "c", "character or none", "if_focus (anna)"},
    {"if_textscene", 4, 4, "s...", "text scene or self; level; row; true or false", "if_textscene (self; 1; 2; true)"},
    {"if_givelink", 1, 1, "i", "item", "if_givelink (apple)"},
    {"if_link", 1, 1, "i", "item, [empty], [any] or any", "if_link (key)"},
    {"if_command", 1, 1, "a", "action", "if_command (look)"},
};

// Linear search over a fixed table. A table has about 140 rows at most, so a scan on each lookup
// needs no index.
template <size_t N>
const CommandSignature* findIn(const CommandSignature (&table)[N], std::string_view name) {
    // The comparison is exact and case-sensitive. The rows store lower-case names, so a caller
    // must lower the name first or it gets nullptr. If a name appeared twice, the first row would
    // win.
    const auto it =
        std::find_if(std::begin(table), std::end(table), [&](const CommandSignature& s) { return s.name == name; });
    // The pointer refers into a static constexpr array, so it stays valid for the whole program
    // and the caller never frees it.
    return it == std::end(table) ? nullptr : &*it;
}

// constexpr lets the static_assert below run this loop during compilation.
template <size_t N>
constexpr bool validSignatures(const CommandSignature (&table)[N]) {
    // An empty kinds string is rejected because fieldKind reads kinds[size() - 1]. A row with
    // minFields above maxFields could never be satisfied by any field count.
    for (const CommandSignature& s : table)
        if (s.kinds.empty() || s.minFields > s.maxFields || s.maxFields > kMany) return false;
    // Each row passed all three checks.
    return true;
}
// A row added with bad counts or without kinds fails the build here instead of misleading the
// checker at run time.
static_assert(validSignatures(kCommands) && validSignatures(kConditions));

}  // namespace

// The span views the static array directly and keeps the family order of kCommands, which the
// guide prints from.
std::span<const CommandSignature> commandSignatures() { return kCommands; }
// Same as commandSignatures, but over the condition table.
std::span<const CommandSignature> conditionSignatures() { return kConditions; }

// Returns nullptr for an unknown command name.
const CommandSignature* findCommandSignature(std::string_view name) { return findIn(kCommands, name); }
// Returns nullptr for an unknown condition name.
const CommandSignature* findConditionSignature(std::string_view name) { return findIn(kConditions, name); }

// Kinds may be shorter than maxFields, and the last character then covers the rest. For group,
// kinds is ".o": field 1 is any, and fields 2 through 21 are all roomObject.
FieldKind fieldKind(const CommandSignature& signature, int field) {
    // Field numbers below 1 clamp to the first kind, and numbers past the end clamp to the last.
    // For group, field 0 gives max(0,1)-1 = 0, which is '.'. Field 5 gives min(4, 1) = 1, which is
    // 'o'. The step relies on kinds being non-empty, which the static_assert ensures for every
    // table row, so size() - 1 does not wrap.
    const size_t index = std::min(static_cast<size_t>(std::max(field, 1) - 1), signature.kinds.size() - 1);
    // FieldKind has char as its underlying type and each enumerator's value is its letter, so the
    // stored character converts directly. Every character used in both tables matches one of the
    // enumerators.
    return static_cast<FieldKind>(signature.kinds[index]);
}

}  // namespace tessaly
