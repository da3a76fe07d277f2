// What each command and condition takes: how many argument fields and what the
// fields name. The game checker reads it to find wrong field counts and names that
// lead nowhere; the command list of the author's guide is printed from it together
// with the dispatch table, so a command the runtime gains shows up in both.
#pragma once

#include <span>
#include <string_view>

namespace tessaly {

// What one argument field names. The checker looks such names up in the game's tables.
enum class FieldKind : char {
    any = '.',
    character = 'c',      // "self", "none", "off" and "last" allowed
    room = 'r',           // "self" allowed
    roomObject = 'o',     // a placed object's name
    objectOrGroup = 'g',  // a placed object or a group made by `group`
    item = 'i',           // "givelink" allowed
    script = 's',         // a cutscene, function or text scene ("self" allowed)
    font = 'f',           // a game font number
    sound = 'S',
    music = 'M',
    movie = 'V',
    action = 'a',
    setsVariable = 'w',   // a number or string variable written
    readsVariable = 'n',  // a number or string variable read
    readsBoolean = 'b',   // a boolean read
    setsBoolean = 'B',    // a boolean written
    key = 'k',            // a key name of if_keypressed / if_keydown
};

struct CommandSignature {
    std::string_view name;  // lower case, as in the dispatch or condition table
    int minFields;
    int maxFields;
    // One FieldKind character per field; the last one also covers the fields after it.
    std::string_view kinds;
    std::string_view fields;   // the fields as an author writes them, for the guide
    std::string_view example;  // one line of script, for the guide
};

// Every command of the dispatch table, in dispatch order; then the conditions.
std::span<const CommandSignature> commandSignatures();
std::span<const CommandSignature> conditionSignatures();

const CommandSignature* findCommandSignature(std::string_view name);
const CommandSignature* findConditionSignature(std::string_view name);

FieldKind fieldKind(const CommandSignature& signature, int field);  // field from 1

}  // namespace tessaly
