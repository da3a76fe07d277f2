// The saved-game file, group by group. Each group is a writer and a reader side by
// side: the writer writes the group's lines from the engine, the reader reads the same
// lines in the same order into a LoadPlan. Adding a group is adding one row below and
// its two functions.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "save/save_format.h"
#include "world/engine.h"

namespace tessaly {

struct SaveGroup {
    // The tag that begins the group's lines; empty for the untagged blocks at the
    // start of the file, which are read in their fixed order.
    std::string_view tag;
    void (*write)(const Engine& engine, SaveWriter& out);  // null: read, not written
    // Reads one record of the group; for tagged groups the reader stands on the tag
    // line with the tag already read.
    void (*read)(SaveReader& in, LoadPlan& plan);
};

// The untagged blocks in file order, then the tagged groups in file order.
std::span<const SaveGroup> saveGroups();

// The whole file of the engine's state.
std::string writeSaveText(const Engine& engine);

struct SaveParse {
    LoadPlan plan;
    std::string error;  // empty when the file was read without a fault
    int line = 0;       // the line of the fault
};
// Reads and checks a whole file without touching any engine.
SaveParse readSaveText(std::string_view contents);

}  // namespace tessaly
