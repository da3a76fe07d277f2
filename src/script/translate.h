// Language references in script texts: "|#" and a five-digit line number of one of
// the current language's text lists.
#pragma once

#include <string>
#include <string_view>

#include "world/engine.h"

namespace tessaly {

// The text lists of a language, in file order.
enum class TextKind {
    speech = 1,
    voiceSpeech,
    offSpeech,
    voiceOffSpeech,
    showInfo,
    textOut,
    setString,
    row,
    interface
};

// The referenced line of the kind's list in the current language; other text as it
// is. A reference past the end of the list gives the empty text.
std::string translate(const Engine& engine, std::string_view text, TextKind kind);

// Makes `language` (0 the main language, 1..10 an extra one) current and shows the
// interface texts (idle action text, connectives, action names) in it: each one's
// main-language form is looked up in the main language's interface list, ignoring
// case, and replaced by the same line of the language's list; a text not found
// keeps its wording.
void switchInterfaceLanguage(Engine& engine, int language);

}  // namespace tessaly
