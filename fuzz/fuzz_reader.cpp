// Fuzzes the game data reader. The input holds the text files of a game separated by
// NUL bytes: *.001, *.002, *.003 and optionally *.004 and *.005. Seeds are in
// fuzz/corpus/reader.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "data/game_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    while (parts.size() < 4) {
        const size_t nul = input.find('\0');
        if (nul == std::string_view::npos) break;
        parts.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    parts.push_back(input);
    parts.resize(5);

    tessaly::GameTexts texts;
    texts.baseName = "fuzz";
    texts.file001 = parts[0];
    texts.file002 = parts[1];
    texts.file003 = parts[2];
    if (!parts[3].empty()) texts.file004 = std::string(parts[3]);
    if (!parts[4].empty()) texts.file005 = std::string(parts[4]);
    tessaly::Engine engine;
    auto error = tessaly::readGameTexts(engine, texts);
    if (error) (void)error->text();
    return 0;
}
