/*
 * Resolves "|#" references to a line of one of the current language's text lists, and switches the
 * current language by rewriting the interface texts. Both pick the language the same way: a number
 * from 1 to the count of extra languages selects that language, and any other number selects the
 * main language.
 */
#include "script/translate.h"

#include "world/text.h"

namespace tessaly {

std::string translate(const Engine& engine, std::string_view text, TextKind kind) {
    if (!startsWith(text, "|#")) return std::string(text);
    // The five characters after "|#" are the line number; that number indexes the list directly,
    // so 0 is the list's first line.
    const int line = toInt(text.substr(2, 5));
    const int language = engine.script.currentLanguage;
    // A current language outside 1 to the count of extra languages falls back to the main
    // language's lists.
    const RLang& lang = language >= 1 && language <= engine.languages.size() ? engine.languages[language]
                                                                             : engine.mainLanguage;
    const LineList& list = lang.lists[static_cast<int>(kind)];
    // A negative number, or one past the end of the list, gives the empty text rather than the
    // reference.
    if (line < 0 || line >= static_cast<int>(list.size())) return {};
    return list[static_cast<size_t>(line)];
}

namespace {

// The first line of the main list that matches the main form, ignoring case, gives the index. Only
// indexes both lists hold are searched. An empty main form leaves the shown text as it is.
void showIn(const LineList& mainList, const LineList& list, const std::string& mainForm, std::string& shown) {
    if (mainForm.empty()) return;
    for (size_t i = 0; i < mainList.size() && i < list.size(); ++i)
        if (equalsNoCase(mainList[i], mainForm)) {
            shown = list[i];
            return;
        }
}

}  // namespace

void switchInterfaceLanguage(Engine& engine, int language) {
    // The number is stored even when it names no extra language; the main language's lists are
    // then used.
    engine.script.currentLanguage = language;
    const int interfaceList = static_cast<int>(TextKind::interface);
    const LineList& mainList = engine.mainLanguage.lists[interfaceList];
    const RLang& lang = language >= 1 && language <= engine.languages.size() ? engine.languages[language]
                                                                             : engine.mainLanguage;
    const LineList& list = lang.lists[interfaceList];
    GameHeader& h = engine.header;
    showIn(mainList, list, h.mainIdleActionText, h.idleActionText);
    showIn(mainList, list, h.mainUseConnective, h.useConnective);
    showIn(mainList, list, h.mainGiveConnective, h.giveConnective);
    for (ActionName& action : engine.actionNames) showIn(mainList, list, action.mainLabel, action.label);
}

}  // namespace tessaly
