// The groups of a saved game that hold the particle field and the screen effects:
// "x" particles, "f" the effects, "1" classicdark and zoom, "2" the lightning slots and
// "3" the effect settings the older groups leave out. Rows of the group table in
// save_groups.cpp.
#pragma once

#include "save/save_format.h"

namespace tessaly {

void writeParticles(const Engine& engine, SaveWriter& out);
void readParticles(SaveReader& in, LoadPlan& plan);

void writeEffects(const Engine& engine, SaveWriter& out);
void readEffects(SaveReader& in, LoadPlan& plan);

void writeDarkAndZoom(const Engine& engine, SaveWriter& out);
void readDarkAndZoom(SaveReader& in, LoadPlan& plan);

void writeLightning(const Engine& engine, SaveWriter& out);
void readLightning(SaveReader& in, LoadPlan& plan);

void writeEffectSettings(const Engine& engine, SaveWriter& out);
void readEffectSettings(SaveReader& in, LoadPlan& plan);

}  // namespace tessaly
