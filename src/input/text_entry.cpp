#include "input/text_entry.h"

#include <algorithm>

#include "input/keyboard.h"

namespace tessaly {

namespace {

// The prompt's variable; null when its slot is out of range (the prompt then types
// into nothing rather than into a stray slot).
Rgameint* typedVariable(Engine& engine) {
    const int slot = engine.textEntry.variableSlot;
    return engine.numbers.valid(slot) ? &engine.numbers[slot] : nullptr;
}

int typedLength(Engine& engine) {
    const Rgameint* variable = typedVariable(engine);
    return variable ? static_cast<int>(variable->text.size()) : 0;
}

// Characters the prompt never takes: control codes, brackets of every kind (they would
// turn the typed text into references), DEL and the pilcrow.
bool excludedFromPrompt(unsigned char c) {
    static constexpr std::string_view kExcluded = "()[]{}\x7F\xB6";
    return c < 32 || kExcluded.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool promptActive(const Engine& engine) { return engine.textEntry.active; }

void promptKeyDown(Engine& engine, int key) {
    Entertextstuff& prompt = engine.textEntry;
    // A caret left outside the text by a change of the variable is brought back first.
    prompt.caret = std::clamp(prompt.caret, 0, typedLength(engine));
    switch (key) {
        case vk::left:
            if (prompt.caret > 0) --prompt.caret;
            break;
        case vk::right:
            if (prompt.caret < typedLength(engine)) ++prompt.caret;
            break;
        case vk::home:
            prompt.caret = 0;
            break;
        case vk::end:
            prompt.caret = typedLength(engine);
            break;
        case vk::enter:
            prompt.active = false;
            break;
        case vk::escape:
            if (Rgameint* variable = typedVariable(engine)) variable->text = prompt.oldValue;
            prompt.active = false;
            break;
        default:
            break;
    }
}

void promptKeyPress(Engine& engine, unsigned char c) {
    Entertextstuff& prompt = engine.textEntry;
    Rgameint* variable = typedVariable(engine);
    if (!variable) return;
    std::string& text = variable->text;
    prompt.caret = std::clamp(prompt.caret, 0, static_cast<int>(text.size()));
    if (c == vk::backspace) {
        if (prompt.caret >= 1) text.erase(static_cast<size_t>(--prompt.caret), 1);
        return;
    }
    if (excludedFromPrompt(c) || static_cast<int>(text.size()) >= prompt.maxLength) return;
    text.insert(static_cast<size_t>(prompt.caret++), 1, static_cast<char>(c));
}

}  // namespace tessaly
