// Skipping a false block: through a skip table where the source has one, else a scan.
#pragma once

#include "script/source_cursor.h"
#include "world/engine.h"

namespace tessaly {

enum class BraceSource { none, mainScript, loop1, loop2 };

// From a `{` at the cursor to just after its matching `}` (or the end of the source).
void scanBlock(SourceCursor& cursor);
void skipBlock(Engine& engine, BraceSource source, SourceCursor& cursor);

}  // namespace tessaly
