/*
 * Holds helpers that several subsystems share: finding a loaded image's slot by name, appending to
 * the developer console's capped log, and routing error reports either to the message box service
 * or to stderr plus the console.
 */
#include "world/lookup.h"

#include <algorithm>
#include <cstdio>

#include "world/text.h"

namespace tessaly {

int findImage(const Engine& engine, std::string_view name) {
    if (!name.empty() && name.front() == '"') name.remove_prefix(1);
    // The slot vector is indexed at slot + 1, so size − 2 is the highest slot it holds. The search
    // never grows the vector, unlike Engine::imageSlot. When names repeat, the lowest matching
    // slot wins.
    const int last = std::min(engine.imageSlotCount, static_cast<int>(engine.imageSlots.size()) - 2);
    for (int slot = 1; slot <= last; ++slot) {
        const std::string& stored = engine.imageSlots[static_cast<size_t>(slot + 1)].name;
        if (stored.empty()) continue;
        if (stored == name) return slot;
        if (stored.size() == name.size() + 1 && stored.front() == '"' && std::string_view(stored).substr(1) == name)
            return slot;
    }
    return -1;
}

void consoleLog(Engine& engine, std::string line) {
    // The sink receives every line, including lines later dropped by the cap.
    if (engine.services.consoleSink) engine.services.consoleSink(line);
    LineList& log = engine.konsole.log;
    log.push_back(std::move(line));
    if (log.size() > 100) log.erase(log.begin());
    // The whole log is recounted on each call, because the dropped oldest line may have been
    // either kind.
    engine.konsole.plainLineCount = static_cast<int>(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.empty() || l.front() != kEngineMark; }));
}

void reportError(Engine& engine, const std::string& message) {
    if (engine.services.errorMessage) {
        engine.services.errorMessage(message);
        return;
    }
    std::fprintf(stderr, "tessaly: %s\n", cp1252ToUtf8(message).c_str());
    // The engine mark keeps this line out of plainLineCount.
    consoleLog(engine, std::string(1, kEngineMark) + message);
}

}  // namespace tessaly
