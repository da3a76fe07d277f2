// The script interpreter's entry points: finding event blocks, substitution and
// numeric arguments, reading commands from the sources, executing one command.
#pragma once

#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// What fetchCommand delivers when no complete command is left.
inline constexpr std::string_view kEndCommand = "\"end\"";

// Finds the first header `keyword (eventName ...)` in the script and queues or stores
// the body that follows it.
void collectEventBlock(Engine& engine, const LineList& script, const std::string& eventName, bool storeMode,
                       const std::string& keyword);

// Replaces every [name] by its current value.
std::string substitute(Engine& engine, std::string_view text, bool floatMode = false);
// The one-level form used for names nested inside a reference.
std::string substituteOnce(Engine& engine, std::string_view text);
// "<" or ">" (optional) and a whole number; sets exprResult. Throws ConversionError.
std::string evaluateNumber(Engine& engine, std::string_view text);
// evaluateNumber read as an integer; a comparison prefix fails the conversion.
int evaluateInt(Engine& engine, std::string_view text);
// Shortest general form with at most 15 significant digits.
std::string formatFloat(double value);

// Reads the next command from a source ("obj", "obo", "ob2", "ob3", "obf" + slot,
// "cut", "mai"), deciding conditions on the way. Returns the command or kEndCommand.
// `sourceNumber` is the cutscene's script index for "cut".
std::string fetchCommand(Engine& engine, std::string_view selector, int sourceNumber = 4999);

// Executes one command line: every handler whose name begins the lowered line runs.
void executeCommand(Engine& engine, std::string line);

// Skip tables for the main script and the loop blocks; rebuilt lazily when stale, and
// explicitly whenever the main script or a loop block changes.
void buildMainBraceTable(Engine& engine);
void buildLoopBraceTables(Engine& engine);

// Drains function slot `slot` as the scheduler does each step: runs its statements
// until its end, a wait or a pause, and counts a finished run off.
void drainFunction(Engine& engine, int slot);

// The text between the first "(" and the next ")" (to the end when none), trimmed.
std::string argumentsOf(std::string_view line);

// Seconds written in a script ("1,5", "0.25") as steps: round(seconds x 50).
int durationTicks(Engine& engine, std::string_view text);
// Milliseconds of the same text, for real-time waits.
long long durationMilliseconds(Engine& engine, std::string_view text);

// The number slot of that name, else the first free slot, which takes the name; -1 (and
// a console line) when all 3000 are used.
int numberSlotOrNew(Engine& engine, const std::string& name);

// Sets the wait counter of the source the executing command came from.
void setSourceWait(Engine& engine, int ticks);
// Makes the executing source wait for a character: counter -1 and the character's mark.
void waitForCharacter(Engine& engine, int characterIndex);

}  // namespace tessaly
