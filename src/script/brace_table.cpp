// Skip tables for false blocks of the main script and the room loops. A jump through a
// table must land exactly where a scan would: entries are built by the same matching
// (nesting counted from the `{`), and a block not in a table is scanned.
#include "script/brace_table.h"

#include <numeric>

#include "script/interpreter.h"

namespace tessaly {

void scanBlock(SourceCursor& cursor) {
    int depth = 0;
    while (!cursor.atEnd()) {
        const int ch = cursor.peek();
        cursor.advance();
        if (ch == '{') ++depth;
        if (ch == '}' && depth > 0 && --depth == 0) return;
    }
}

namespace {

size_t totalChars(const LineList& lines) {
    return std::accumulate(lines.begin(), lines.end(), size_t{0},
                           [](size_t n, const std::string& line) { return n + line.size(); });
}

// Entries for the first kCapacity `{` not in the first column of their line, each with
// the position after its matching `}`; blocks left open are not listed.
void fillTable(BraceTable& table, const LineList& lines) {
    table.entries.clear();
    ReadPosition position;
    SourceCursor cursor(lines, position);
    std::vector<int> open;  // entry index, or -1 for a `{` that gets no entry
    int eligible = 0;
    std::vector<BraceEntry> pending;
    while (!cursor.atEnd()) {
        const ReadPosition here = cursor.position();
        const int ch = cursor.peek();
        cursor.advance();
        if (ch == '{') {
            const bool listed = here.column != 1 && eligible < BraceTable::kCapacity;
            if (here.column != 1) ++eligible;
            open.push_back(listed ? static_cast<int>(pending.size()) : -1);
            if (listed) pending.push_back({here, {-1, -1}});
        } else if (ch == '}' && !open.empty()) {
            const int entry = open.back();
            open.pop_back();
            if (entry >= 0) pending[static_cast<size_t>(entry)].afterClose = cursor.position();
        }
    }
    for (const BraceEntry& entry : pending)
        if (entry.afterClose.line >= 0) table.entries.push_back(entry);
}

bool mainTableCurrent(const Engine& engine, const LineList& lines) {
    const BraceTable& table = engine.script.mainBraceTable;
    return table.builtForScript == engine.mainScriptIndex && table.builtForLines == lines.size() &&
           table.builtForChars == totalChars(lines);
}

void buildLoopTable(BraceTable& table, const LineList& list) {
    table.builtForText = list.empty() ? std::string() : list.front();
    LineList block;
    if (!list.empty()) block.push_back(list.front());
    fillTable(table, block);
    table.builtForScript = list.empty() ? -2 : 0;
}

bool jump(const BraceTable& table, SourceCursor& cursor) {
    const ReadPosition here = cursor.position();
    for (const BraceEntry& entry : table.entries) {
        if (entry.open == here) {
            cursor.moveTo(entry.afterClose);
            return true;
        }
    }
    return false;
}

}  // namespace

void buildMainBraceTable(Engine& engine) {
    BraceTable& table = engine.script.mainBraceTable;
    table = BraceTable{};
    if (!engine.scripts.valid(engine.mainScriptIndex)) return;
    const LineList& lines = engine.scripts[engine.mainScriptIndex].script;
    fillTable(table, lines);
    table.builtForScript = engine.mainScriptIndex;
    table.builtForLines = lines.size();
    table.builtForChars = totalChars(lines);
}

void buildLoopBraceTables(Engine& engine) {
    buildLoopTable(engine.script.loop1BraceTable, engine.script.loop1List);
    buildLoopTable(engine.script.loop2BraceTable, engine.script.loop2List);
}

void skipBlock(Engine& engine, BraceSource source, SourceCursor& cursor) {
    ScriptState& s = engine.script;
    switch (source) {
        case BraceSource::mainScript:
            if (!mainTableCurrent(engine, *cursor.lines())) buildMainBraceTable(engine);
            if (jump(s.mainBraceTable, cursor)) return;
            break;
        case BraceSource::loop1:
        case BraceSource::loop2: {
            BraceTable& table = source == BraceSource::loop1 ? s.loop1BraceTable : s.loop2BraceTable;
            const LineList& list = source == BraceSource::loop1 ? s.loop1List : s.loop2List;
            if (list.empty()) break;
            if (table.builtForScript != 0 || table.builtForText != list.front()) buildLoopTable(table, list);
            if (cursor.position().line == 0 && jump(table, cursor)) return;
            break;
        }
        case BraceSource::none: break;
    }
    scanBlock(cursor);
}

}  // namespace tessaly
