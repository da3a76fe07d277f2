// Readers of the shape records shared by shapes, morph shapes and font glyphs.
#pragma once

#include "platform/flash/swf_reader.h"

namespace tessaly::swf {

// Fill and line style arrays, then the records. version is the DefineShape number
// (1..4); it decides colour sizes and extended counts.
void readShapeWithStyles(BitReader& in, int version, Shape& shape);
// Only the records (glyphs, morph edges); withStyles allows new style arrays inside.
void readShapeRecords(BitReader& in, int version, Shape& shape, bool withStyles);
// A morph shape; morphVersion 1 or 2.
void readMorphShape(BitReader& in, int morphVersion, MorphShape& morph);

}  // namespace tessaly::swf
