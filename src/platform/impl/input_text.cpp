#include "platform/impl/input_text.h"

#include <unordered_map>

#include "world/text.h"

namespace tessaly {

std::string typedTextToCp1252(std::string_view text) {
    // Built from the forward conversion, so the two can never disagree.
    static const std::unordered_map<std::string, char> bytes = [] {
        std::unordered_map<std::string, char> table;
        for (int b = 0x01; b < 0x100; ++b) {
            const char byte = char(b);
            std::string utf8 = cp1252ToUtf8(std::string_view(&byte, 1));
            if (utf8 != "\xEF\xBF\xBD") table.emplace(std::move(utf8), byte);  // bytes 1252 leaves undefined
        }
        return table;
    }();
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t expected = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence ends early at the first byte that does not continue it.
        size_t length = 1;
        while (length < expected && i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        auto found = bytes.find(std::string(text.substr(i, length)));
        // A character the code page lacks, or a broken sequence, is dropped: a '?' would
        // type something the player did not.
        if (found != bytes.end()) out += found->second;
        i += length;
    }
    return out;
}

}  // namespace tessaly
