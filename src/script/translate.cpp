#include "script/translate.h"

#include "world/text.h"

namespace tessaly {

std::string translate(const Engine& engine, std::string_view text, TextKind kind) {
    if (!startsWith(text, "|#")) return std::string(text);
    const int line = toInt(text.substr(2, 5));
    const int language = engine.script.currentLanguage;
    const RLang& lang = language >= 1 && language <= engine.languages.size() ? engine.languages[language]
                                                                             : engine.mainLanguage;
    const LineList& list = lang.lists[static_cast<int>(kind)];
    if (line < 0 || line >= static_cast<int>(list.size())) return {};
    return list[static_cast<size_t>(line)];
}

}  // namespace tessaly
