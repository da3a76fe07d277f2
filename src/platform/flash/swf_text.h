// Fonts (glyph outlines), static text and edit text fields.
#pragma once

#include "platform/flash/swf_reader.h"

namespace tessaly::swf {

Font readFont1(BitReader& in);
Font readFont23(BitReader& in, bool font3);
Text readText(BitReader& in, bool withAlpha);
EditText readEditText(BitReader& in);

}  // namespace tessaly::swf
